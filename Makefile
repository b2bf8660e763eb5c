MAKEFLAGS += --no-print-directory
# Ondrel: the user's entry points.
#   make test   install what is missing, build, run every test (and again under sanitizers)
#   make bench  run the benchmarks
#   make run    install what is missing, build and start the desktop monitor
#   make demo   render a synthesized recording through every view into build/demo
#   make fuzz   run each fuzz target for FUZZ_SECONDS under AddressSanitizer and UBSan
#   make windows  cross-build the Windows program (mingw-w64) into build/windows/Ondrel-win64.zip
#   make package  build the Debian package into build/release/ondrel_<version>_<arch>.deb

BUILD    := build/release
SANITIZE := build/sanitize
FUZZ     := build/fuzz
WINDOWS  := build/windows
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)

DEMO       := build/demo
DEMO_VIEWS := decibel analog spectrum-detail spectrum spectrum-simple trace scope

.PHONY: all deps build test test-release test-sanitize test-windows windows package bench demo \
	run fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

$(SANITIZE)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DONDREL_SANITIZE=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps $(SANITIZE)/CMakeCache.txt
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The Windows build under Wine: its unit tests, its imports, the same pixels as on Linux and
# the real program (tests/win32/run-tests.sh).
test-windows: windows build
	bash tests/win32/run-tests.sh $(WINDOWS) $(BUILD)

test: test-release test-sanitize test-windows

# The Windows program, cross-built with mingw-w64: ondrel.exe and ondrel-render.exe, linked
# statically, with a read-me, in one zip.
$(WINDOWS)/CMakeCache.txt: | deps
	cmake -S . -B $(WINDOWS) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake

windows: deps $(WINDOWS)/CMakeCache.txt
	cmake --build $(WINDOWS) -j $(JOBS)
	@rm -rf $(WINDOWS)/package && mkdir -p $(WINDOWS)/package/Ondrel
	cp $(WINDOWS)/app/win32/ondrel.exe $(WINDOWS)/tools/ondrel-render.exe $(WINDOWS)/package/Ondrel/
	cp packaging/README-Windows.txt $(WINDOWS)/package/Ondrel/README.txt
	cd $(WINDOWS)/package && rm -f ../Ondrel-win64.zip && \
		cmake -E tar cf ../Ondrel-win64.zip --format=zip Ondrel
	@echo "Windows program: $(WINDOWS)/Ondrel-win64.zip"

# The Debian package of the release build (CPack; cmake/DebianPackage.cmake).
package: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/ondrel_*.deb

# The core and renderer benchmarks, then the running program under a virtual display with a
# private sound server (CPU per view and the sound server's share, and latency): a short table
# by default, every case with BENCH_FULL=1 (bench/desktop-bench.sh); BENCH_SECONDS sets a run.
BENCH_SECONDS ?=
bench: build
	$(BUILD)/bench/ondrel_bench
	bash bench/desktop-bench.sh $(BUILD)/app/ondrel $(BUILD)/tools/ondrel-demo-signal \
		$(BUILD)/bench/ondrel-latency-bench $(BENCH_SECONDS)

# Each fuzz target runs for FUZZ_SECONDS, starting from the kept inputs in tests/fuzz/corpus;
# what it finds new goes to build/fuzz/corpus, a crashing input to build/fuzz/crash-*.
# `make test` replays the kept inputs in every build.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := settings wav pipeline
$(FUZZ)/CMakeCache.txt: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_FUZZ=ON

fuzz: deps $(FUZZ)/CMakeCache.txt
	cmake --build $(FUZZ) -j $(JOBS) $(foreach t,$(FUZZ_TARGETS),--target ondrel_fuzz_$(t))
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ)/corpus/$$t; \
		echo "== $$t for $(FUZZ_SECONDS) s (log: $(FUZZ)/$$t.log)"; \
		QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
			$(FUZZ)/tests/fuzz/ondrel_fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ)/crash-$$t- $(FUZZ)/corpus/$$t tests/fuzz/corpus/$$t \
			> $(FUZZ)/$$t.log 2>&1 || { tail -n 40 $(FUZZ)/$$t.log; exit 1; }; \
		grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' $(FUZZ)/$$t.log; \
	done

# Renders a synthesized recording through every view into build/demo, plus a contact sheet.
demo: build
	@mkdir -p $(DEMO)
	$(BUILD)/tools/ondrel-demo-signal $(DEMO)/demo.wav
	@for view in $(DEMO_VIEWS); do \
		$(BUILD)/tools/ondrel-render --view $$view --out $(DEMO)/$$view.png $(DEMO)/demo.wav || exit 1; \
	done
	$(BUILD)/tools/ondrel-contact-sheet $(DEMO)/contact-sheet.png $(foreach v,$(DEMO_VIEWS),$(DEMO)/$(v).png)
	@echo "Pictures in $(DEMO)/"

# Starts the monitor on the sound server's default input.
run: build
	@$(BUILD)/app/ondrel

clean:
	rm -rf build
