import json
import re
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import sysconfig

import pytest

import zentrivox
from zentrivox import Env, PyExp

HERE = pathlib.Path(__file__).resolve().parent
PROGRAMS = ("gorv.exe", "trell.exe")


def built_programs():
    """The folder holding the collector and pruning programs: ZENTRIVOX_BIN, the
    build's bin folder (the package sits in the build's python folder), or the
    scripts folder of an install."""
    build = pathlib.Path(zentrivox.__file__).resolve().parents[2]
    candidates = [os.environ.get("ZENTRIVOX_BIN"), build / "bin", sysconfig.get_path("scripts")]
    for folder in filter(None, candidates):
        if all((pathlib.Path(folder) / name).is_file() for name in PROGRAMS):
            return pathlib.Path(folder)
    pytest.fail("the collector and pruning programs were not built (gorv.exe, trell.exe)")


@pytest.fixture
def vekton_path(tmp_path, monkeypatch):
    """A private VektonPath whose bin folder holds the two programs."""
    root = tmp_path / "vekton"
    (root / "bin").mkdir(parents=True)
    for name in PROGRAMS:
        shutil.copy2(built_programs() / name, root / "bin" / name)
    monkeypatch.setenv("VektonPath", str(root))
    return root


def read_records(path, n):
    data = path.read_bytes()
    size = 8 * (n + 3)
    assert len(data) % size == 0
    return [struct.unpack(f"<{n + 3}d", data[k:k + size]) for k in range(0, len(data), size)]


def test_four_processes_share_their_best_solutions(vekton_path, tmp_path):
    from coordination_worker import P, objective_at
    run = vekton_path / "tmp" / "41"
    (run / "stale").mkdir(parents=True)  # a fresh run starts from an empty run folder
    workers = []
    for pid in range(4):
        out = open(tmp_path / f"stdout_{pid}.txt", "w")
        command = [sys.executable, str(HERE / "coordination_worker.py"), str(pid), "41", str(tmp_path / f"r{pid}.json")]
        workers.append((subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=os.environ.copy()), out))
    try:
        for worker, _ in workers:
            worker.wait(timeout=120)
    finally:
        for worker, out in workers:
            worker.kill()
            out.close()
    texts = [(tmp_path / f"stdout_{pid}.txt").read_text() for pid in range(4)]
    for pid, (worker, _) in enumerate(workers):
        assert worker.returncode == 0, texts[pid]
    results = [json.loads((tmp_path / f"r{pid}.json").read_text()) for pid in range(4)]

    # Process 0 started at the only point with objective 0; the others reached
    # it only by adopting its record.
    for result in results:
        assert result["first"] == 0.0 and result["status"] == int(zentrivox.bounded)
        assert result["values"] == P
        assert result["second_status"] == int(zentrivox.timeout)
    assert not (run / "stale").exists()

    # The collector gathered whole records of n + 3 little-endian doubles:
    # a unique id, the values, the violation and the objective at the values.
    records = read_records(run / "VektonLS_1_1" / "in.file", 5)
    assert records and len({r[0] for r in records}) == len(records)
    for r in records:
        assert r[6] == 0.0
        assert r[7] == objective_at(r[1:6])
    assert any(list(r[1:6]) == P and r[7] == 0.0 for r in records)

    in_path = run / "VektonLS_1_1" / "in.file"
    pruning = (f"{vekton_path / 'bin' / 'trell.exe'} PRUNE IN-FILE: {in_path}\nPRUNE IN-FILE: 5\n"
               "Waiting for pruning to finish!\nPruning is finished!\n")
    assert texts[1].startswith(pruning)
    assert texts[1].index("Terminating Aggregator\n") < texts[1].index("Please Terminate Aggregator!\n")
    assert texts[1].count("Pruning is finished!\n") == 2
    for pid in (0, 2, 3):
        assert "Aggregator" not in texts[pid] and "PRUNE" not in texts[pid]
    assert results[1]["collector_left_running"] and results[1]["collector_reaped"]


def test_out_file_holds_one_record_with_the_negated_objective_when_maximising(vekton_path):
    env = Env(0, 7)
    x = env.continuous(-5, 5, 2.5)
    y = env.ordinal(0, 3, 1)
    assert env.maximize(x * 0 + 12.5 + y * 0, 0.05, 100) == 12.5
    (folder,) = (vekton_path / "tmp" / "7").iterdir()
    assert sorted(p.name for p in folder.iterdir()) == ["out_0.file"]
    ((record_id, *values, violation, objective),) = read_records(folder / "out_0.file", 2)
    assert (record_id, violation, objective) == (0.0, 0.0, -12.5)
    assert values == [x.get_value(), y.get_value()]
    env.end()


def test_uncoordinated_processes_touch_no_file(vekton_path):
    env = Env(processID=-1, runID=3)
    x = env.ordinal(0, 10, 4)
    env.minimize(env.sqr(x - 2), 0.05, -1)
    env.end()
    assert sorted(p.name for p in vekton_path.iterdir()) == ["bin"]


@pytest.mark.parametrize("setup, message", [
    (lambda root, mp: mp.delenv("VektonPath"), "VektonPath is not set"),
    (lambda root, mp: mp.setenv("VektonPath", ""), "VektonPath is not set"),
    (lambda root, mp: shutil.rmtree(root / "bin"), "Coordination program not found: "),
])
def test_missing_install_path_or_program_is_a_clear_error(vekton_path, monkeypatch, setup, message):
    setup(vekton_path, monkeypatch)
    env = Env(1, 9)
    x = env.ordinal(0, 10, 4)
    with pytest.raises(PyExp, match=message):
        env.minimize(env.sqr(x - 2), 0.5, 0)
    env.end()


def test_parallel_example_reaches_the_optimum_of_its_dynamic_programme(vekton_path):
    example = HERE.parents[1] / "examples" / "parallel.py"
    done = subprocess.run([sys.executable, str(example), "--processes", "4", "--run", "3"],
                          capture_output=True, text=True, timeout=180, env=os.environ.copy())
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert len([line for line in lines if line.startswith("process ")]) == 4
    best, optimum = map(int, re.search(r"processes: (\d+); optimum \(dynamic programme\): (\d+)",
                                    done.stdout).groups())
    assert best == optimum
