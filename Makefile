# Entry points for a fresh Debian 12 machine. Every target installs what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= fuzz_movie fuzz_doaction fuzz_abc fuzz_gif fuzz_images fuzz_bmp fuzz_lzma fuzz_mp3
CORPUS ?= ../shared/corpus
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build demo test test-asan fuzz clean sample windows test-windows windows-deps

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# The main job on the sample movie: show its header, copy it, show the copy; list its
# substitution events, personalise it with examples/rules.json and list them again; replace
# its logo (bitmap 8) by id and stamp a banner on it; lay a spoken jingle over it as its
# streaming sound.
demo: build
	@echo "== tallis info examples/sample.swf"
	@$(BUILD)/tallis info examples/sample.swf
	@echo "== tallis copy examples/sample.swf $(BUILD)/sample-copy.swf"
	@$(BUILD)/tallis copy examples/sample.swf $(BUILD)/sample-copy.swf
	@$(BUILD)/tallis info $(BUILD)/sample-copy.swf
	@echo "== tallis list examples/sample.swf: the events the movie raises"
	@$(BUILD)/tallis list examples/sample.swf
	@echo "== tallis apply examples/sample.swf examples/rules.json -o $(BUILD)/sample-personal.swf"
	@$(BUILD)/tallis apply examples/sample.swf examples/rules.json -o $(BUILD)/sample-personal.swf
	@echo "== tallis list $(BUILD)/sample-personal.swf: the same events after the rules"
	@$(BUILD)/tallis list $(BUILD)/sample-personal.swf
	@echo "== tallis replace-image examples/sample.swf 8 examples/logo.png --banner examples/banner.bmp --banner-mask 0xFF00FF -o $(BUILD)/sample-banner.swf"
	@$(BUILD)/tallis replace-image examples/sample.swf 8 examples/logo.png \
	  --banner examples/banner.bmp --banner-mask 0xFF00FF -o $(BUILD)/sample-banner.swf
	@$(BUILD)/tallis info $(BUILD)/sample-banner.swf
	@echo "== tallis copy examples/sample.swf $(BUILD)/sample-sound.swf --sound-stream examples/jingle.mp3 --sound-all"
	@$(BUILD)/tallis copy examples/sample.swf $(BUILD)/sample-sound.swf \
	  --sound-stream examples/jingle.mp3 --sound-all
	@$(BUILD)/tallis info $(BUILD)/sample-sound.swf
	@echo "== host-demo: a C++ host built against the installed library with pkg-config"
	@cmake --install $(BUILD) --prefix $(abspath $(BUILD))/install > /dev/null
	@prefix=$(abspath $(BUILD))/install; \
	  export PKG_CONFIG_PATH=$$(dirname $$(find $$prefix -name tallis.pc | head -n 1)); \
	  $(CXX) -o $(BUILD)/host-demo examples/host-demo/host_demo.cpp \
	    $$(pkg-config --define-variable=prefix=$$prefix --cflags --libs tallis)
	@$(BUILD)/host-demo examples/sample.swf $(BUILD)/sample-host.swf examples/logo.png

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTALLIS_SANITIZE=ON -DTALLIS_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS; the movie target is
# seeded from the shared corpus when present, the image and MP3 targets from tests/data, the LZMA one
# from the corpus's format folder (which holds its LZMA movies). New crashes land in
# fuzz/artifacts/.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTALLIS_FUZZ=ON -DTALLIS_TESTS=OFF -DTALLIS_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p fuzz/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p fuzz/corpus-$$t; \
	  seeds=""; [ $$t = fuzz_movie ] && [ -d "$(CORPUS)" ] && seeds="$(CORPUS)"; \
	  case $$t in fuzz_gif) seeds=tests/data/gif;; \
	    fuzz_images|fuzz_bmp) seeds="tests/data/gif tests/data/images";; \
	    fuzz_mp3) seeds=tests/data/mp3;; esac; \
	  [ $$t = fuzz_lzma ] && [ -d "$(CORPUS)/format" ] && seeds="$(CORPUS)/format"; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/$$t fuzz/corpus-$$t $$seeds -max_total_time=$(FUZZ_SECONDS) \
	    -timeout=10 -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=1 \
	    -artifact_prefix=fuzz/artifacts/ -close_fd_mask=3 || exit 1; \
	done

# The Windows component (tallis.dll with its type library, and tallis.exe), cross-built with
# MinGW-w64 against libraries cross-built once from Debian's sources into a cache folder.
windows-deps:
	@scripts/install-deps --windows

windows: windows-deps
	@prefix=$$(scripts/build-mingw-deps) && \
	  cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALLIS_MINGW_PREFIX=$$prefix \
	    -DTALLIS_NATIVE_CLI=$(abspath $(BUILD))/tallis $(CMAKE_FLAGS) && \
	  cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The DLL registered in a fresh Wine prefix and driven by a C++ client and by scripts; the
# native build's `tallis apply` is the byte-for-byte oracle.
test-windows: windows build
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# Regenerates the sample movie from its builder.
sample: build
	$(BUILD)/make-sample examples/sample.swf

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
