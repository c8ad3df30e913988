"""examples/dask_batch.py over corpus movies on a local cluster of two worker processes,
each output compared with `tallis apply` of the same movie."""
import json
import runpy
import types

import pytest

from conftest import SOURCE, corpus_movies

RULES = {
    "OnSubActionGetUrl": [{"Url": "http://*", "set": {"Url": "https://personal.example/"}}],
    "OnSubBackgroundColor": [{"set": {"red": 0}}],
    "OnSubFrameLabel": [{"set": {"String": "personal"}}],
    "OnSubClipName": [{"String": "a*", "set": {"String": "renamed"}}],
}


def load_example():
    # Run from its file, not imported: its functions then travel to the workers by value.
    names = runpy.run_path(str(SOURCE / "examples" / "dask_batch.py"), run_name="dask_batch")
    return types.SimpleNamespace(**names)


def test_dask_batch_matches_tallis_apply(cli, tmp_path):
    movies = corpus_movies(200)
    distributed = pytest.importorskip("dask.distributed")
    inputs = tmp_path / "in"
    inputs.mkdir()
    # Names of different folders may clash; the batch writes under the input's name.
    links = [inputs / f"{i:03d}-{movie.name}" for i, movie in enumerate(movies)]
    for link, movie in zip(links, movies):
        link.symlink_to(movie)
    # A movie that cannot be read fails alone.
    links.append(inputs / "999-broken.swf")
    links[-1].write_bytes(b"FWS\x0a" + bytes(range(40)))
    rules = tmp_path / "rules.json"
    rules.write_text(json.dumps(RULES))

    example = load_example()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        failures = example.run(example.movies_in(inputs), str(rules), str(tmp_path / "dask"), client)

    cli("apply", "--out-dir", tmp_path / "cli", *links, rules, check=False)
    for link in links:
        ours, theirs = tmp_path / "dask" / link.name, tmp_path / "cli" / link.name
        failed = str(link) in failures
        assert theirs.exists() != failed, (link.name, failures.get(str(link)))
        if not failed:
            assert ours.read_bytes() == theirs.read_bytes(), link.name
    assert list(failures) == [str(links[-1])]
