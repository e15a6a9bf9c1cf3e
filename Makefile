# SPDX-License-Identifier: MIT
# The front door: `make run` starts Brisvane, `make test` builds and runs every test.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc)
SOAK_ACTIONS ?= 1000000
# The builds run make beneath make; their "Entering directory" lines only bury the results.
MAKEFLAGS  += --no-print-directory

PREFIX     ?= /usr/local
# What `make install` puts in place: the program, its icons and its manual.
INSTALL_TARGETS = brisvane brisvane_icons brisvane_manual

.PHONY: all deps deps-run configure-run configure build build-run installable run check test test-debian13 sanitize soak bench install uninstall clean

all: build

# Everything: the program, the tests, the benchmarks and the package.
deps:
	@bash scripts/deps.sh test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DBRISVANE_BENCHMARKS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the program needs. A tree that has been configured with the tests keeps them, so that
# `make run` after `make test` configures nothing anew.
deps-run:
	@bash scripts/deps.sh run

configure-run: deps-run
	@if [ -d $(BUILD) ] && [ -n "$$(find $(BUILD) -path $(DEBIAN13) -prune -o ! -writable -print -quit)" ]; then \
	  echo "$(BUILD)/ holds files you cannot write (an earlier build as root?): sudo chown -R $$(id -un) $(BUILD)" >&2; exit 1; fi
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF -DBRISVANE_BENCHMARKS=OFF) >/dev/null

build-run: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target brisvane

installable: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)

run: build-run
	@bash scripts/run.sh $(BUILD)/app/brisvane

# The fast loop: only the unit and offscreen suites' programs built (what changed of them), and
# those suites run; no end-to-end, package or sanitizer run.
check: configure
	@cmake --build $(BUILD) -j $(JOBS) --target fast_tests
	@ctest --test-dir $(BUILD) -L 'unit|gui' --output-on-failure -j $(JOBS)

# The whole suite, then the whole suite again under the sanitizers.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize

# `make test` in a Debian 13 root of its own (made once with mmdebstrap, kept in $(DEBIAN13)), on a
# clean copy of this checkout; as root. LABELS='unit|gui' runs only those tests, in the plain build.
DEBIAN13 ?= $(BUILD)/debian13
test-debian13:
	@bash scripts/deps.sh debian13
	@bash scripts/debian13.sh test $(DEBIAN13) $(CURDIR) $(JOBS) '$(LABELS)'

# The suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer. Every process
# (tests and the program the end-to-end tests start) writes its reports to files, so a report
# fails the run even where a test would not notice it, as in a program that a test kills.
SAN_REPORTS = $(CURDIR)/$(SAN_BUILD)/sanitizer-reports
sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRISVANE_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@rm -rf $(SAN_REPORTS) && mkdir -p $(SAN_REPORTS)
	@ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:log_path=$(SAN_REPORTS)/asan \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$(SAN_REPORTS)/ubsan \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS); status=$$?; \
	  if [ -n "$$(ls -A $(SAN_REPORTS))" ]; then \
	    echo "sanitizer reports:"; for f in $(SAN_REPORTS)/*; do echo "== $$f"; cat "$$f"; done; exit 1; \
	  fi; exit $$status

# A million random user actions against the model and one session of a tenth of that, with the rate,
# peak and resident memory as they go, failing past the memory bound; a new
# seed each time unless RC_PARAMS names one (its settings win over these).
soak: build
	@BRISVANE_REPORT_EVERY=100000 BRISVANE_SESSION_ACTIONS=$$(( $(SOAK_ACTIONS) / 10 )) \
	  RC_PARAMS="max_size=400 max_success=$$(( $(SOAK_ACTIONS) / 100 )) $${RC_PARAMS:-}" \
	  $(BUILD)/tests/random_actions_tests

bench: build
	@$(BUILD)/bench/brisvane_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true

# Under $(PREFIX) (DESTDIR is honoured). Run through sudo it builds as the user who owns the tree,
# never as root, so the tree stays theirs; then it installs what was built.
install:
	@bash scripts/install.sh "$(BUILD)" "$(PREFIX)" "$(JOBS)"

# Removes what the last `make install` from this tree put in place (DESTDIR as it was then).
uninstall:
	@bash scripts/uninstall.sh "$(BUILD)"

# Cross builds with Debian's cross toolchain and the target's multiarch packages, their tests run
# under qemu-user: the program, the unit and offscreen suites; for arm64 also the arm64 .deb with
# lintian's checks. s390x is big-endian; its libraries are unpacked into a root of their own, in
# its build tree. Not part of `make test`.
# Left out there: the out-of-memory test, which limits the address space (under qemu-user the
# emulator's), and the tests that start the test program again (the out-of-memory death tests, an
# unknown kernel build's message), which this machine's kernel cannot run without a binfmt_misc
# handler.
ARM64_BUILD ?= build-arm64
S390X_BUILD ?= build-s390x
CROSS_EXCLUDE = '^(OutOfMemory\.|KernelSwitch\.AnUnknownValueGetsOneLine)'

.PHONY: cross-arm64 cross-s390x
cross-arm64:
	@bash scripts/deps.sh cross-arm64
	@cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DBRISVANE_BENCHMARKS=OFF -DBRISVANE_E2E_TESTS=OFF >/dev/null
	@cmake --build $(ARM64_BUILD) -j $(JOBS)
	@ctest --test-dir $(ARM64_BUILD) -L 'unit|gui|package' -E $(CROSS_EXCLUDE) --output-on-failure -j $(JOBS)

cross-s390x:
	@bash scripts/deps.sh cross-s390x
	@bash scripts/deps.sh sysroot-s390x $(CURDIR)/$(S390X_BUILD)/sysroot
	@cmake -S . -B $(S390X_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-s390x-linux-gnu.cmake \
	  -DBRISVANE_SYSROOT=$(CURDIR)/$(S390X_BUILD)/sysroot \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DBRISVANE_BENCHMARKS=OFF -DBRISVANE_E2E_TESTS=OFF >/dev/null
	@cmake --build $(S390X_BUILD) -j $(JOBS)
	@ctest --test-dir $(S390X_BUILD) -L 'unit|gui' -E $(CROSS_EXCLUDE) --output-on-failure -j $(JOBS)

# A .deb in $(BUILD)/, its library dependencies read off the binary.
.PHONY: package
package: build
	@cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(ARM64_BUILD) $(S390X_BUILD)
