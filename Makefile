# Entry points for a fresh Debian 12 machine. Every target installs what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build demo test test-asan fuzz bench clean sample

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# The main job on the sample movie: show its header, copy it, show the copy.
demo: build
	@echo "== tallis info examples/sample.swf"
	@$(BUILD)/tallis info examples/sample.swf
	@echo "== tallis copy examples/sample.swf $(BUILD)/sample-copy.swf"
	@$(BUILD)/tallis copy examples/sample.swf $(BUILD)/sample-copy.swf
	@$(BUILD)/tallis info $(BUILD)/sample-copy.swf

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTALLIS_SANITIZE=ON -DTALLIS_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Regenerates the sample movie from its builder.
sample: build
	$(BUILD)/make-sample examples/sample.swf

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
