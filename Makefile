# The front door: `make run` starts Brisvane, `make test` builds and runs every test.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc)
SOAK_ACTIONS ?= 1000000
# The builds run make beneath make; their "Entering directory" lines only bury the results.
MAKEFLAGS  += --no-print-directory

.PHONY: all deps build run test sanitize soak bench install clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)/app/brisvane

# The whole suite, then the whole suite again under the sanitizers.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize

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

# A million random user actions against the model, with the rate and peak memory as it goes; a new
# seed each time unless RC_PARAMS names one (its settings win over these).
soak: build
	@BRISVANE_REPORT_EVERY=100000 RC_PARAMS="max_size=400 max_success=$$(( $(SOAK_ACTIONS) / 100 )) $${RC_PARAMS:-}" \
	  $(BUILD)/tests/random_actions_tests

bench: build
	@$(BUILD)/bench/brisvane_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true

install: build
	@cmake --install $(BUILD)

# A .deb in $(BUILD)/, its library dependencies read off the binary.
.PHONY: package
package: build
	@cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
