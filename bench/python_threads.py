#!/usr/bin/env python3
"""Tallis objects in Python threads over the corpus: one thread against two.

Each movie is loaded with its events answered, then saved to bytes.  Two sink kinds are
timed: the component's rules sink (no Python runs during the walk) and a Python sink (the
interpreter lock is taken for each event it answers).  The interpreter lock is released while
the component works, so two threads on two cores should come close to twice one.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_threads.py [--corpus DIR]
        [--movies N] [--repeat R]

Prints the load average before and after: other work on the machine lowers the speed-up.
"""

import argparse
import json
import os
import pathlib
import sys
import threading
import time

import tallis

RULES = {
    "OnSubActionGetUrl": [{"Url": "http://*", "set": {"Url": "https://personal.example/"}}],
    "OnSubBackgroundColor": [{"set": {"red": 0}}],
    "OnSubFrameLabel": [{"set": {"String": "personal"}}],
}


class Sink:
    def OnSubActionGetUrl(self, p):
        if p.Url.startswith("http://"):
            p.Url = "https://personal.example/"
            p.NeedSub = 1

    def OnSubBackgroundColor(self, p):
        p.red = 0
        p.NeedSub = 1

    def OnSubFrameLabel(self, p):
        p.String = "personal"
        p.NeedSub = 1


def personalise(movie, rules):
    t = tallis.Tallis()
    t.connect(rules if rules is not None else Sink())
    try:
        t.load(movie)
        return len(t.save2())
    except tallis.Error:
        return 0


def timed(movies, rules, threads, repeat):
    """The best of `repeat` passes over all movies, in seconds."""
    # Each thread takes every n-th movie: no queue to share, so the threads meet only at the
    # interpreter lock.
    shares = [movies[i::threads] for i in range(threads)]
    best = None
    for _ in range(repeat):
        workers = [threading.Thread(target=lambda share=share: [personalise(m, rules) for m in share])
                   for share in shares]
        start = time.perf_counter()
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", type=pathlib.Path,
                        default=os.environ.get("TALLIS_CORPUS") or
                        pathlib.Path(__file__).resolve().parents[1] / ".." / "shared" / "corpus")
    parser.add_argument("--movies", type=int, default=0, help="at most this many (0: all)")
    parser.add_argument("--repeat", type=int, default=3, help="passes per figure; the best counts")
    args = parser.parse_args()

    movies = sorted(str(p) for p in args.corpus.rglob("*") if p.suffix.lower() == ".swf")
    if not movies:
        sys.exit(f"no movies under {args.corpus}")
    if args.movies:
        movies = movies[:: max(1, len(movies) // args.movies)][: args.movies]
    rules = tallis.Rules(json.dumps(RULES))
    print(f"{len(movies)} movies, {os.cpu_count()} cores, "
          f"load average before {os.getloadavg()[0]:.2f}")
    personalise(movies[0], rules)  # warm the file cache and the font lookup
    for name, sink in (("rules sink", rules), ("Python sink", None)):
        one = timed(movies, sink, 1, args.repeat)
        two = timed(movies, sink, 2, args.repeat)
        print(f"{name:12s} 1 thread {one:7.2f} s   2 threads {two:7.2f} s   "
              f"speed-up {one / two:.2f}x")
    print(f"load average after {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
