# Entry points for people and CI. Every target installs what it needs first.
BUILD     ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 60
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps configure build run test test-asan test-anywhere windows windows-package test-windows fuzz bench demo clean \
	package test-package

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# run and demo build only the programs they start and what those load (the
# EXIF plugin, the full command line; the language files are copied when
# configuring): a first start need not wait for the suite and the benchmarks.
# Without a display (a bare server), the window runs on a virtual one.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quindle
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

# Windows, cross-built with Debian's mingw-w64 against the Qt for Windows in
# ../shared/windows-qt and the libraries scripts/windows-deps.sh builds once
# into the user's cache folder: the program's folder as it ships in
# $(WINDOWS_BUILD)/Quindle (Quindle.exe, quindle-cli.exe, exif.dll, the language
# files and everything they load), the tests beside the programs in
# $(WINDOWS_BUILD)/build/bin, run under wine64 by make test-windows.
WINDOWS_BUILD ?= build-windows
WINDOWS_CMAKE  = $(WINDOWS_BUILD)/build
WINDOWS_BIN    = $(abspath $(WINDOWS_CMAKE))/bin
WINDOWS_WINE   = /usr/bin/env;WINDOWS_BIN=$(WINDOWS_BIN);WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine;$(abspath scripts/wine-run.sh)
WINDOWS_QT_SHARED ?= $(abspath ../shared/windows-qt)
WINESERVER    ?= $(firstword $(wildcard /usr/lib/wine/wineserver64) wineserver)
WINDOWS32_CXX ?= i686-w64-mingw32-g++
WINDOWS_FLAGS  = -std=c++20 -O2 -Wall -Wextra -Werror -static-libgcc -static-libstdc++
windows:
	./scripts/install-deps.sh windows
	@cache=$$(QUINDLE_WINDOWS_QT=$(WINDOWS_QT_SHARED) ./scripts/windows-deps.sh) && \
	cmake -S . -B $(WINDOWS_CMAKE) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$$cache/qt6-mingw64/lib/cmake/Qt6/qt.toolchain.cmake \
	    -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(abspath pkg/windows/toolchain.cmake) \
	    -DQUINDLE_MINGW_TOOLCHAIN=$(WINDOWS_QT_SHARED)/mingw64.cmake \
	    -DQUINDLE_WINDOWS_PREFIX=$$cache/prefix \
	    -DQUINDLE_WINDOWS_FOLDER=$(abspath $(WINDOWS_BUILD))/Quindle \
	    -DCMAKE_CROSSCOMPILING_EMULATOR="$(WINDOWS_WINE)" \
	    -DQUINDLE_BUILD_BENCH=OFF >/dev/null
	cmake --build $(WINDOWS_CMAKE) -j $(JOBS)
	cmake --build $(WINDOWS_CMAKE) --target windows_folder

# The program's folder packed as a zip and as a per-user NSIS installer.
windows_version = $(shell sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_CMAKE)/CMakeCache.txt)
windows-package: windows
	./scripts/windows-package.sh $(WINDOWS_BUILD)/Quindle $(windows_version) $(WINDOWS_BUILD)

# Windows as CI checks it, under wine64, each step bounded in time: the cross
# build's whole suite (the offscreen platform, exif.dll read through its
# exports among it); the programs of the shipped folder held against the Linux
# build's; the window driven on a virtual display; the zip and the installer
# packed, and the installer installed and uninstalled; the 32-bit exif.dll's
# exports (wine64 runs no 32-bit program).
WINDOWS_ENV = WINDOWS_BIN=$(WINDOWS_BIN) WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine
test-windows: windows build
	@# wine's own services start before the tests, so that none of them holds a
	@# test's output open after the test has ended (its exit status says little).
	-$(WINDOWS_ENV) timeout 300 ./scripts/wine-run.sh wineboot -i </dev/null >/dev/null 2>&1
	-$(WINDOWS_ENV) $(WINESERVER) -p60 </dev/null >/dev/null 2>&1
	cd $(WINDOWS_CMAKE) && timeout 1800 ctest --output-on-failure -j $(JOBS)
	timeout 600 ./scripts/windows-compare.sh $(BUILD)/bin $(WINDOWS_BUILD)/Quindle
	timeout 600 ./scripts/windows-window-check.sh $(BUILD)/bin $(WINDOWS_BUILD)/Quindle \
	    $(WINDOWS_BUILD)/screenshots
	./scripts/windows-package.sh $(WINDOWS_BUILD)/Quindle $(windows_version) $(WINDOWS_BUILD)
	timeout 600 ./scripts/windows-install-check.sh \
	    $(WINDOWS_BUILD)/Quindle-$(windows_version)-win64-setup.exe
	mkdir -p $(WINDOWS_BUILD)/x86
	$(WINDOWS32_CXX) $(WINDOWS_FLAGS) -shared -Iexif -o $(WINDOWS_BUILD)/x86/exif.dll \
	    exif/ExifPlugin.cpp exif/CaptureTimeTags.cpp exif/ExifDate.cpp
	@exports=$$(i686-w64-mingw32-objdump -p $(WINDOWS_BUILD)/x86/exif.dll | \
	    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_@]*\)$$/\1/p' | sort | tr '\n' ' '); \
	echo "32-bit exif.dll exports: $$exports"; \
	test "$$exports" = "Exif_DLL_Version Exif_ReadDate Exif_ThreadSafe "

# The Debian package quindle_VERSION_amd64.deb, made from the normal build
# (CPack's DEB generator) and put into this folder.
package:
	./scripts/install-deps.sh package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DQUINDLE_PACKAGE=ON
	cmake --build $(BUILD) -j $(JOBS) --target quindle_package_contents
	rm -f $(BUILD)/quindle_*.deb quindle_*.deb
	cd $(BUILD) && cpack -G DEB
	cp $(BUILD)/quindle_*.deb .

# The package as a user meets it: lintian, apt-get install, a flight through
# the installed programs as a user who is not root, apt-get remove. Needs root.
test-package: package
	./scripts/test-package.sh quindle_*.deb $(BUILD)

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
# holds a phone photo and whose camera counter wraps from 9999 to 0001, one
# whose camera missed the first trigger, and the survey as ArduPilot logs it.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target quindle-cli quindle-sample-flight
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
	@echo; echo "=== The camera missed the first trigger, and the start counter is named one off ==="
	$(BUILD)/bin/quindle-sample-flight --camera-gps --turn-pause 12 --first-trigger-missed \
	    $(BUILD)/demo/third
	$(BUILD)/bin/quindle-cli --log $(BUILD)/demo/third/trigger.txt \
	    --photo $(BUILD)/demo/third/photos/IMG_0001.JPG --start 1 --plot $(BUILD)/demo/third/matching.png
	@echo; echo "The picture of the matching, with the check's candidates: $(BUILD)/demo/third/matching.png"
	@echo; echo "=== The same survey as an ArduPilot flight controller logs it (a DataFlash .BIN) ==="
	$(BUILD)/bin/quindle-sample-flight --logger ardupilot $(BUILD)/demo/ardupilot
	$(BUILD)/bin/quindle-cli --log $(BUILD)/demo/ardupilot/00000042.BIN \
	    --photo $(BUILD)/demo/ardupilot/photos/IMG_0001.JPG --format user \
	    --columns 'Counter,Time,Latitude,Longitude,GPSAltitude[m](raw)'
	@echo; echo "--- $(BUILD)/demo/ardupilot/photos/photolog.txt ---"
	@cat $(BUILD)/demo/ardupilot/photos/photolog.txt

clean:
	rm -rf $(BUILD)
