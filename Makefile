# The two everyday commands:
#   make run    builds what is needed and runs the main job on the bundled demo
#   make test   installs what is missing, builds every tree and runs every test
# and for the Linux program alone:
#   make install [PREFIX=/usr/local] [DESTDIR=]   the program, its man page, bash completion,
#                                                 presets and docs
#   make deb                                      a Debian package of it in dist/
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
NATIVE := build/native
ASAN   := build/native-asan
WIN32  := build/win32
FUZZ   := build/fuzz
# How long `make fuzz` runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 60
CMAKE_GEN := -G Ninja

.PHONY: all bootstrap native asan win32 fuzz-build test test-native test-asan test-win32 test-fuzz \
        fuzz dist bench run run-windows clean program install deb

all: native win32

bootstrap:
	@scripts/bootstrap.sh

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKIVREL_SANITIZE=ON

$(WIN32)/CMakeCache.txt:
	cmake -S . -B $(WIN32) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake

# The fuzz targets: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
$(FUZZ)/CMakeCache.txt:
	cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKIVREL_FUZZ=ON -DKIVREL_TESTS=ON

# The tests are switched on every time: `make run` may have configured the tree without them.
native: bootstrap $(NATIVE)/CMakeCache.txt
	cmake -S . -B $(NATIVE) -DKIVREL_TESTS=ON > /dev/null
	cmake --build $(NATIVE) -j $(JOBS)

# Only the Linux program and what it installs, from only its own packages: a tree configured
# here first has no tests (a tree that has them keeps them, and builds just these targets).
program:
	@scripts/bootstrap.sh --runtime
	@test -f $(NATIVE)/CMakeCache.txt || cmake -S . -B $(NATIVE) $(CMAKE_GEN) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVREL_TESTS=OFF
	cmake --build $(NATIVE) -j $(JOBS) --target kivrel kivrel_share

asan: bootstrap $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)

win32: bootstrap $(WIN32)/CMakeCache.txt
	cmake --build $(WIN32) -j $(JOBS)

fuzz-build: bootstrap $(FUZZ)/CMakeCache.txt
	cmake --build $(FUZZ) --target fuzz_targets -j $(JOBS)

test-native: native
	ctest --test-dir $(NATIVE) -j $(JOBS) --output-on-failure

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

# Wine tests run one at a time, each with its own timeout; the wrapper waits for wineserver.
test-win32: win32
	ctest --test-dir $(WIN32) -j1 --output-on-failure

# Each fuzz target over its seed corpus only: every known hostile input stays handled.
test-fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ) seeds

test: test-native test-asan test-win32 test-fuzz

# Fuzzing proper: each target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=30), printing executions
# and coverage; what a run finds stays in build/fuzz/corpus and build/fuzz/artifacts.
fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

dist: win32
	scripts/make-dist.sh $(WIN32) dist

bench: native win32
	scripts/run-benchmarks.sh $(NATIVE) $(WIN32)

# The main job on the bundled demo: synthesized music through the lamp engine, lamps in the
# terminal (sound through PulseAudio when a sound server is there).
run: program
	$(NATIVE)/host/kivrel/kivrel demo

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(NATIVE) --prefix "$(PREFIX)" --component kivrel

# dpkg-shlibdeps (dpkg-dev) turns the libraries the program links into the package's
# dependencies.
deb:
	@scripts/bootstrap.sh --package
	@$(MAKE) --no-print-directory program
	cpack --config $(NATIVE)/CPackConfig.cmake -G DEB -B build/deb
	mkdir -p dist
	cp build/deb/kivrel_*.deb dist/
	@ls dist/kivrel_*.deb

# The real plug-in DLL in the Windows host under Wine, on the demo's spectrum stream with the
# demo's preset (imported into a Wine prefix of its own, so the tests' settings stay apart).
RUN_PREFIX := $(CURDIR)/$(WIN32)/run-wineprefix
run-windows: native win32
	KIVREL_WINEPREFIX=$(RUN_PREFIX) scripts/wine-run.sh regedit /S $(CURDIR)/host/demo/demo.reg
	KIVREL_WINEPREFIX=$(RUN_PREFIX) scripts/wine-run.sh $(WIN32)/host/vishost/vishost.exe \
	  $(WIN32)/plugin/vis_Kivrel.dll $(NATIVE)/host/demo/demo.spec

clean:
	rm -rf build dist
