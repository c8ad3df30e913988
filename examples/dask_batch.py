#!/usr/bin/env python3
"""Personalise a folder of movies on a Dask cluster.

Each task is one movie: a worker applies the rules to it with tallis.apply and writes the
result under the input's name in the output folder.  A movie that fails is reported with its
message and the batch goes on.

    python3 examples/dask_batch.py IN_DIR RULES.json OUT_DIR              # local cluster
    python3 examples/dask_batch.py IN_DIR RULES.json OUT_DIR --scheduler tcp://host:8786

Without --scheduler a LocalCluster of --workers processes runs on this machine.  With it,
the tasks go to that scheduler's workers, which need the tallis module installed and the
input, rules and output folders at the same paths (a shared file system).
"""

from __future__ import annotations

import argparse
import json
import os
import pathlib
import sys
from typing import Optional


def personalise(movie: str, rules: str, out_dir: str) -> tuple[str, Optional[str]]:
    """Runs on a worker: (movie, None) on success, (movie, message) on failure."""
    import tallis  # imported on the worker

    try:
        tallis.apply(movie, rules, os.path.join(out_dir, os.path.basename(movie)))
    except (tallis.Error, ValueError, OSError) as e:
        return movie, str(e)
    return movie, None


def movies_in(folder: pathlib.Path) -> list[str]:
    return sorted(str(p) for p in folder.iterdir() if p.is_file() and p.suffix.lower() == ".swf")


def run(movies: list[str], rules: str, out_dir: str, client) -> dict[str, str]:
    """Personalises `movies` on the client's cluster; returns the failures by movie."""
    os.makedirs(out_dir, exist_ok=True)
    # pure=False: every movie is its own task even when two share a name.
    futures = client.map(personalise, movies, rules=rules, out_dir=out_dir, pure=False)
    failures = {}
    for movie, problem in client.gather(futures):
        if problem is not None:
            failures[movie] = problem
    return failures


def main(argv: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", type=pathlib.Path, help="folder of movies (*.swf)")
    parser.add_argument("rules", type=pathlib.Path, help="rules file (JSON), as for tallis apply")
    parser.add_argument("out_dir", type=pathlib.Path, help="folder for the personalised movies")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=2, help="local worker processes (default 2)")
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster

    movies = movies_in(args.inputs)
    rules = str(args.rules.resolve())
    out_dir = str(args.out_dir.resolve())
    if args.scheduler:
        with Client(args.scheduler) as client:
            failures = run(movies, rules, out_dir, client)
    else:
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            failures = run(movies, rules, out_dir, client)
    for movie, problem in sorted(failures.items()):
        print(json.dumps({"movie": movie, "error": problem}), file=sys.stderr)
    print(f"{len(movies) - len(failures)} of {len(movies)} movies personalised", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
