"""Builds the Python module tallis with the project's CMake build, offline:

    python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation .

pybind11 and setuptools come from Debian (scripts/install-deps); nothing is fetched.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).parent.resolve()


class CMakeBuild(build_ext):
    """Builds the extension target of the CMake project instead of compiling sources."""

    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=Release", "-DTALLIS_TESTS=OFF", "-DTALLIS_BENCH=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "_tallis", "-j", jobs],
                       check=True)
        built = next((build / "python" / "tallis").glob("_tallis*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="tallis",
    version="0.1.0",
    description="Personalise SWF movies: substitution events, data proxies and rules",
    packages=["tallis"],
    package_dir={"tallis": "python/tallis"},
    package_data={"tallis": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("tallis._tallis", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    zip_safe=False,
)
