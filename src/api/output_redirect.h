#pragma once
// Redirection of std::cout into a text sink, one state for the whole
// process: the first redirection installs its sink and a forwarding buffer,
// redirections made while it is installed (solves in other threads) share
// it, and the last one to end restores the buffer the first one found. The
// forwarding buffer lives as long as the process, so no stream is ever left
// holding a freed buffer, whatever the order in which threads end.
#include <functional>
#include <memory>
#include <string>

namespace Vekton {

// Receives the text written to std::cout while the redirection is installed.
using TextSink = std::function<void(const std::string& text)>;

// Text reaches the sink when 1024 bytes are pending (cut after a whole UTF-8
// character), when std::cout is flushed, and when the last redirection ends.
// The sink is never called with the state's lock held, so it may take other
// locks (such as the interpreter lock) or write to std::cout itself.
class OutputRedirect {
public:
    // Sends std::cout to sink, or joins the redirection already installed
    // (sink is then dropped unused).
    explicit OutputRedirect(std::shared_ptr<TextSink> sink);
    OutputRedirect(const OutputRedirect&) = delete;
    OutputRedirect& operator=(const OutputRedirect&) = delete;
    // The last one to end hands the pending text to the sink and restores std::cout.
    ~OutputRedirect();
};

}  // namespace Vekton
