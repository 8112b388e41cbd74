# These commands do all the set-up on a fresh Debian machine:
#   make run    install what is missing, build, start the explorer
#   make test   install what is missing, build, run every test (GUI tests under Xvfb)
#   make installer   install what is missing, build the self-extracting BrontalInstaller
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?= OFF
# The benchmarks measure the optimised build; a sanitizer build of them would only
# cost build time (archive-bench, which tests drive, is built whenever tests are).
BENCH ?= $(if $(filter ON,$(SANITIZE)),OFF,ON)
JOBS ?= $(shell nproc)

# The sanitizer build is compiled by clang: with the same sanitizers it builds the
# tree in half the CPU time gcc takes (scripts/bootstrap installs it).
SANITIZER_COMPILERS := $(if $(filter ON,$(SANITIZE)),-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

# A sanitizer build stops at the first error, so a fault cannot hide behind a passing test.
SANITIZER_ENV :=
ifeq ($(SANITIZE),ON)
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
endif

.PHONY: run test build installer configure bootstrap clean

bootstrap:
	./scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBRONTAL_SANITIZE=$(SANITIZE) \
	  -DBRONTAL_BENCH=$(BENCH) $(SANITIZER_COMPILERS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

installer: configure
	cmake --build $(BUILD) -j $(JOBS) --target installer

run: build
	$(BUILD)/bin/BrontalExplorer $(ARGS)

# -noreset: Xvfb otherwise resets when its last client leaves, and the next GUI test
# connecting during that moment finds no display.
test: build
	cd $(BUILD) && $(SANITIZER_ENV) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf $(BUILD)
