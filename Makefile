# Entry points for people and CI. Every target installs what it needs first.
BUILD     ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 60
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps configure build run test test-asan test-anywhere test-windows fuzz bench demo clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Without a display (a bare server), the window runs on a virtual one.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/bin/quindle $(ARGS); \
	else xvfb-run -a $(BUILD)/bin/quindle $(ARGS); fi

# The suite in the normal build, then again in the sanitizer build.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan

# The suite built with AddressSanitizer and UndefinedBehaviorSanitizer, leak
# checks included; every failure fails.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DQUINDLE_SANITIZE=ON \
	    -DQUINDLE_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The suite as a new user may meet it: a fresh clone of the checked-out commit
# (what is not committed is not tested) under a folder that only its owner may
# enter, temporary files in another such folder, a German system and India's
# time zone, half an hour off whole hours. The normal build only: the sanitizer
# build is what test runs.
ANYWHERE_LANG ?= de_DE.UTF-8
ANYWHERE_TZ   ?= Asia/Kolkata
test-anywhere: deps
	@set -e; top=$$(mktemp -d); trap 'rm -rf "$$top"' EXIT; \
	commit=$$(git rev-parse HEAD); \
	echo "test-anywhere: commit $$commit in $$top, LANG=$(ANYWHERE_LANG) TZ=$(ANYWHERE_TZ)"; \
	git clone -q --no-checkout . "$$top/quindle"; \
	git -C "$$top/quindle" checkout -q --detach "$$commit"; \
	mkdir -m 700 "$$top/tmp"; \
	for name in $$(env | sed -n 's/^\(LC_[A-Z_]*\)=.*/\1/p') LANGUAGE; do unset $$name; done; \
	export LANG=$(ANYWHERE_LANG) TZ=$(ANYWHERE_TZ) TMPDIR="$$top/tmp"; \
	cd "$$top/quindle"; \
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DQUINDLE_BUILD_BENCH=OFF >/dev/null; \
	cmake --build build -j $(JOBS); \
	cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The EXIF plugin as Windows ships it: exif.dll cross-built with mingw-w64
# (64-bit; plain C++ and the Windows API, no other library beside it), loaded
# under wine by a test program built the same way, which reads the camera
# photos' dates through the exports with ANSI paths. The 32-bit exif.dll is
# built too and its exports checked to carry the plain names of __cdecl
# functions; wine64 runs no 32-bit program.
WINDOWS_BUILD ?= build-windows
WINDOWS_CXX   ?= x86_64-w64-mingw32-g++
WINDOWS32_CXX ?= i686-w64-mingw32-g++
WINDOWS_FLAGS  = -std=c++20 -O2 -Wall -Wextra -Werror -static-libgcc -static-libstdc++
WINE          ?= $(firstword $(wildcard /usr/lib/wine/wine64) wine64)
windows_path   = Z:$(subst /,\,$(abspath $(1)))
test-windows:
	./scripts/install-deps.sh windows
	mkdir -p $(WINDOWS_BUILD)
	$(WINDOWS_CXX) $(WINDOWS_FLAGS) -shared -Iexif -o $(WINDOWS_BUILD)/exif.dll \
	    exif/ExifPlugin.cpp exif/CaptureTimeTags.cpp exif/ExifDate.cpp
	$(WINDOWS_CXX) $(WINDOWS_FLAGS) -static -o $(WINDOWS_BUILD)/exif_dll_test.exe \
	    tests/windows/ExifDllTest.cpp
	WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine WINEDEBUG=-all $(WINE) \
	    $(WINDOWS_BUILD)/exif_dll_test.exe '$(call windows_path,$(WINDOWS_BUILD)/exif.dll)' \
	    '$(call windows_path,bench/inputs/camera)'
	mkdir -p $(WINDOWS_BUILD)/x86
	$(WINDOWS32_CXX) $(WINDOWS_FLAGS) -shared -Iexif -o $(WINDOWS_BUILD)/x86/exif.dll \
	    exif/ExifPlugin.cpp exif/CaptureTimeTags.cpp exif/ExifDate.cpp
	@exports=$$(i686-w64-mingw32-objdump -p $(WINDOWS_BUILD)/x86/exif.dll | \
	    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_@]*\)$$/\1/p' | sort | tr '\n' ' '); \
	echo "32-bit exif.dll exports: $$exports"; \
	test "$$exports" = "Exif_DLL_Version Exif_ReadDate Exif_ThreadSafe "

# Every fuzz target for FUZZ_SECONDS each (clang's libFuzzer).
fuzz:
	./scripts/install-deps.sh fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) ./scripts/fuzz.sh

# Every benchmark in a Release build, with the tools users would pick instead
# taking turns with Quindle; prints one table of figures against their targets.
bench:
	./scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUINDLE_BUILD_BENCH=ON \
	    -DQUINDLE_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_bench.py $(BENCH_BUILD)

# A sample survey flight, paired on the command line; prints the report and the
# photo log. Then a second flight on the same log (counters from 245) whose folder
# holds a phone photo and whose camera counter wraps from 9999 to 0001.
demo: build
	rm -rf $(BUILD)/demo
	$(BUILD)/bin/quindle-sample-flight $(BUILD)/demo
	$(BUILD)/bin/quindle-cli --log $(BUILD)/demo/trigger.txt --photo $(BUILD)/demo/photos/IMG_0001.JPG \
	    --plot $(BUILD)/demo/matching.png
	@echo; echo "--- $(BUILD)/demo/photos/photolog.txt ---"; cat $(BUILD)/demo/photos/photolog.txt
	@echo; echo "The picture of the matching: $(BUILD)/demo/matching.png"
	@echo; echo "=== A second flight, a stray phone photo and a wrapped camera counter ==="
	$(BUILD)/bin/quindle-sample-flight --first-counter 245 --stray-photo --wrapped-counter \
	    $(BUILD)/demo/second
	$(BUILD)/bin/quindle-cli --log $(BUILD)/demo/second/trigger.txt \
	    --photo $(BUILD)/demo/second/photos/IMG_9990.JPG --start 245
	@echo; echo "--- $(BUILD)/demo/second/photos/photolog.txt ---"
	@cat $(BUILD)/demo/second/photos/photolog.txt

clean:
	rm -rf $(BUILD)
