#include "api/output_redirect.h"

#include <cstddef>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>

namespace Vekton {
namespace {

// Pending text is handed over once it reaches this many bytes.
constexpr std::size_t deliverAt = 1024;

// Length of text without an incomplete UTF-8 character at its end.
std::size_t wholeCharacters(const std::string& text) {
    std::size_t start = text.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(text[--start]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : 4;
            return start + length <= text.size() ? text.size() : start;
        }
    }
    return text.size();
}

// The process's redirection: an unbuffered stream buffer (every write comes
// through xsputn or overflow under the lock) that collects text and hands it
// to the installed sink outside the lock. Without a sink (after the last
// redirection ended) it passes text to the buffer std::cout had before.
class SharedRedirect : public std::streambuf {
public:
    // Counts one more redirection; the first installs candidate and this buffer.
    void join(std::shared_ptr<TextSink> candidate) {
        std::lock_guard<std::mutex> hold(lock);
        if (users++ > 0) return;
        sink = std::move(candidate);
        original = std::cout.rdbuf(this);
    }

    // Counts one redirection less; the last restores std::cout and hands over what is pending.
    void leave() {
        std::shared_ptr<TextSink> last;
        std::string text;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (--users > 0) return;
            std::cout.rdbuf(original);
            last = std::move(sink);
            text.swap(pending);
        }
        if (!text.empty()) (*last)(text);
    }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::string ready;
        std::shared_ptr<TextSink> to;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!sink) return original->sputn(text, count);
            pending.append(text, static_cast<std::size_t>(count));
            if (pending.size() >= deliverAt) take(wholeCharacters(pending), ready, to);
        }
        if (!ready.empty()) (*to)(ready);
        return count;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

    int sync() override {
        std::string ready;
        std::shared_ptr<TextSink> to;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!sink) return original->pubsync();
            take(pending.size(), ready, to);
        }
        if (!ready.empty()) (*to)(ready);
        return 0;
    }

private:
    // Moves the first `length` pending bytes to ready and the sink to `to`; lock held.
    void take(std::size_t length, std::string& ready, std::shared_ptr<TextSink>& to) {
        ready.assign(pending, 0, length);
        pending.erase(0, length);
        to = sink;
    }

    std::mutex lock;
    int users = 0;                    // redirections now installed
    std::shared_ptr<TextSink> sink;   // where text goes while users > 0
    std::streambuf* original = nullptr;  // std::cout's buffer before the first redirection
    std::string pending;              // text not yet handed to the sink
};

// Never destroyed: a stream still pointing at it at process exit stays valid.
SharedRedirect& sharedRedirect() {
    static auto* state = new SharedRedirect;
    return *state;
}

}  // namespace

OutputRedirect::OutputRedirect(std::shared_ptr<TextSink> sink) { sharedRedirect().join(std::move(sink)); }

OutputRedirect::~OutputRedirect() { sharedRedirect().leave(); }

}  // namespace Vekton
