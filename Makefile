# These commands do all the set-up on a fresh Debian machine:
#   make run    install what is missing, build the programs, start the explorer
#   make test   install what is missing, build everything, run every test (GUI tests under Xvfb)
#   make installer   install what is missing, build the self-extracting BrontalInstaller
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?= OFF
# The benchmarks measure the optimised build; a sanitizer build of them would only
# cost build time (archive-bench, which tests drive, is built whenever tests are).
BENCH ?= $(if $(filter ON,$(SANITIZE)),OFF,ON)
JOBS ?= $(shell nproc)
# Most window tests wait on the X server and on timers rather than compute, so
# twice as many tests as cores keep the cores busy. Under the sanitizers the
# programs compute several times more, and twice as many tests left some programs
# too slow for their tests' time limits; one test per core left a sixth of the
# cores' time idle while tests waited: three tests for every two cores there.
TEST_JOBS ?= $(if $(filter ON,$(SANITIZE)),$(shell echo $$(((3 * $(JOBS) + 1) / 2))),$(shell echo $$((2 * $(JOBS)))))
# ON turns every compiler warning into an error (CI builds so).
WERROR ?= OFF

# Built by clang (scripts/bootstrap installs it): from nothing on two cores it
# builds the tree in half the time gcc takes. COMPILER=gcc builds with gcc (not
# with SANITIZE=ON, whose build loads clang's sanitizer runtime).
COMPILER ?= clang
COMPILERS := $(if $(filter gcc,$(COMPILER)),-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

# A sanitizer build stops at the first error, so a fault cannot hide behind a passing test.
SANITIZER_ENV :=
ifeq ($(SANITIZE),ON)
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
endif

.PHONY: run test build programs installer configure bootstrap clean

bootstrap:
	./scripts/bootstrap

CONFIGURE_ARGS := -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBRONTAL_SANITIZE=$(SANITIZE) \
  -DBRONTAL_BENCH=$(BENCH) -DBRONTAL_WERROR=$(WERROR) $(COMPILERS)

# CMake runs when the build folder is new or its options change; after that the
# build itself runs CMake again when a CMakeLists.txt changes, so a build with
# nothing to do writes nothing.
configure: bootstrap
	@if [ ! -f $(BUILD)/build.ninja ] || [ "$$(cat $(BUILD)/configure-options 2>/dev/null)" != "$(CONFIGURE_ARGS)" ]; then \
	  echo cmake -S . -B $(BUILD) $(CONFIGURE_ARGS); \
	  cmake -S . -B $(BUILD) $(CONFIGURE_ARGS) && echo "$(CONFIGURE_ARGS)" > $(BUILD)/configure-options; \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The programs and what they load, without the tests and benchmarks.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

installer: configure
	cmake --build $(BUILD) -j $(JOBS) --target installer

run: programs
	$(BUILD)/bin/BrontalExplorer $(ARGS)

# -noreset: Xvfb otherwise resets when its last client leaves, and the next GUI test
# connecting during that moment finds no display.
test: build
	cd $(BUILD) && $(SANITIZER_ENV) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

clean:
	rm -rf $(BUILD)
