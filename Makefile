# The two everyday commands:
#   make run    builds what is needed and runs the main job on the bundled demo
#   make test   installs what is missing, builds every tree and runs every test
JOBS ?= $(shell nproc)
NATIVE := build/native
ASAN   := build/native-asan
WIN32  := build/win32
CMAKE_GEN := -G Ninja

.PHONY: all bootstrap native asan win32 test test-native test-asan test-win32 dist bench run \
        run-windows clean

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

native: bootstrap $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j $(JOBS)

asan: bootstrap $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)

win32: bootstrap $(WIN32)/CMakeCache.txt
	cmake --build $(WIN32) -j $(JOBS)

test-native: native
	ctest --test-dir $(NATIVE) -j $(JOBS) --output-on-failure

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

# Wine tests run one at a time, each with its own timeout; the wrapper waits for wineserver.
test-win32: win32
	ctest --test-dir $(WIN32) -j1 --output-on-failure

test: test-native test-asan test-win32

dist: win32
	scripts/make-dist.sh $(WIN32) dist

bench: native
	scripts/run-benchmarks.sh $(NATIVE)

# The main job on the bundled demo: synthesized music through the lamp engine, lamps in the
# terminal (sound through PulseAudio when a sound server is there).
run: native
	$(NATIVE)/host/kivrel/kivrel demo

# The real plug-in DLL in the Windows host under Wine, on the demo's spectrum stream.
run-windows: native win32
	scripts/wine-run.sh $(WIN32)/host/vishost/vishost.exe $(WIN32)/plugin/vis_Kivrel.dll \
	  $(NATIVE)/host/demo/demo.spec

clean:
	rm -rf build dist
