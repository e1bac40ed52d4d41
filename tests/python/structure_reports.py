"""Reading the progress reports of a solve: each report lists the reported
terms as `name = value;`. Reports taken every few milliseconds show what
the search holds while it runs, not only at its end."""
import io
import re
import sys

REPORT_ENTRY = re.compile(r"(\w+) = (-?[0-9.]+(?:e[-+]?[0-9]+)?);")


def reported_snapshots(env, solve, terms, names, interval=0.005):
    """Runs solve() with the terms reported every `interval` seconds and
    returns one dict (name -> value) per report printed."""
    env.set_report(interval, terms, names)
    stream = io.StringIO()
    saved, sys.stdout = sys.stdout, stream
    try:
        solve()
    finally:
        sys.stdout = saved
    snapshots = []
    for block in stream.getvalue().split("At time ")[1:]:
        entries = dict((name, float(value)) for name, value in REPORT_ENTRY.findall(block))
        if entries:
            snapshots.append(entries)
    return snapshots
