import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("TALLIS_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
SAMPLE = SOURCE / "examples" / "sample.swf"
RULES = SOURCE / "examples" / "rules.json"
LOGO = SOURCE / "examples" / "logo.png"
JINGLE = SOURCE / "examples" / "jingle.mp3"
# TALLIS_CORPUS overrides the folder the build names, as for the C++ tests.
CORPUS = pathlib.Path(os.environ.get("TALLIS_CORPUS")
                      or os.environ.get("TALLIS_CORPUS_DIR", SOURCE / ".." / "shared" / "corpus"))


@pytest.fixture(scope="session")
def cli():
    """Runs the tallis command and returns its standard output as bytes."""
    path = os.environ.get("TALLIS_CLI")
    if not path:
        pytest.skip("TALLIS_CLI names no tallis command")

    def run(*args, check=True):
        done = subprocess.run([path, *map(str, args)], capture_output=True, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"tallis {args} failed: {done.stderr.decode()}")
        return done
    return run


def corpus_movies(count):
    """`count` corpus movies spread evenly over its folders; skips without the corpus."""
    if not CORPUS.is_dir():
        pytest.skip("no corpus at " + str(CORPUS))
    movies = sorted(p for p in CORPUS.rglob("*") if p.suffix.lower() == ".swf")
    if len(movies) < count:
        pytest.skip(f"the corpus has {len(movies)} movies, fewer than {count}")
    return [movies[i * len(movies) // count] for i in range(count)]
