#include "media/ondemand/MediaOnDemand.h"

extern "C" {
#include <SDL_version.h>
#include <libavcodec/version_major.h>
#include <libavfilter/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

// Slot i holds where entry point i jumps: first the entry's own path into the resolver below,
// after loading the library function itself. Written once under the loading flag; the entry
// points read them with plain loads (aligned eight-byte stores are atomic on x86-64).
extern "C" __attribute__((visibility("hidden"))) void* quarn_ondemand_slots[];

namespace quarn::ondemand {

namespace {

#define QUARN_TEXT(x) #x
#define QUARN_NUMBER(x) QUARN_TEXT(x)

// The run-time names of the libraries the headers belong to, indexed by Library.
constexpr const char* sonames[] = {
    "libavutil.so." QUARN_NUMBER(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." QUARN_NUMBER(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." QUARN_NUMBER(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." QUARN_NUMBER(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." QUARN_NUMBER(LIBAVFORMAT_VERSION_MAJOR),
    "libavfilter.so." QUARN_NUMBER(LIBAVFILTER_VERSION_MAJOR),
    "libSDL" QUARN_NUMBER(SDL_MAJOR_VERSION) "-2.0.so.0",
};
constexpr int libraryCount = int(sizeof(sonames) / sizeof(sonames[0]));
static_assert(libraryCount == int(Library::sdl2) + 1);

// The outcome of the one loading: empty when every library and function was found, else the
// dynamic loader's words for what is missing. Written once under the loading flag.
std::string& loadProblem() {
    static std::string problem;
    return problem;
}

std::once_flag& loading() {
    static std::once_flag once;
    return once;
}

void loadAll() {
    const auto failed = [](const char* what) {
        // The words the dynamic loader uses when a library or a symbol is missing at start.
        const char* why = dlerror();
        loadProblem() = std::string(what) + ": " + (why ? why : "unknown reason");
    };
    void* handles[libraryCount];
    for (int i = 0; i < libraryCount; ++i) {
        handles[i] = dlopen(sonames[i], RTLD_NOW | RTLD_GLOBAL);
        if (!handles[i]) {
            return failed("error while loading shared libraries");
        }
    }
    for (int i = 0; i < functionCount; ++i) {
        // Through the library's own handle: the function of that library, never one of the
        // same name elsewhere in the process.
        dlerror();
        void* address = dlsym(handles[int(functions[i].library)], functions[i].name);
        if (!address) {
            return failed("symbol lookup error");
        }
        __atomic_store_n(&quarn_ondemand_slots[i], address, __ATOMIC_RELEASE);
    }
}

} // namespace

bool tryLoadMediaLibraries(std::string* problem) noexcept {
    std::call_once(loading(), loadAll);
    if (problem) {
        *problem = loadProblem();
    }
    return loadProblem().empty();
}

void loadMediaLibraries() noexcept {
    std::string problem;
    if (!tryLoadMediaLibraries(&problem)) {
        // A media function was called although the libraries are missing: nothing sensible can
        // be returned to the caller, so the program ends as one whose library is missing.
        std::fprintf(stderr, "%s: %s\n", program_invocation_name, problem.c_str());
        std::fflush(stderr);
        std::_Exit(127);
    }
}

std::vector<std::string> mappedLibraries() {
    std::vector<bool> mapped(libraryCount, false);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The mapped file's real name begins with its run-time name: libavutil.so.57.28.100.
        const std::string::size_type slash = line.rfind('/');
        if (slash == std::string::npos) {
            continue;
        }
        for (int i = 0; i < libraryCount; ++i) {
            if (line.compare(slash + 1, std::strlen(sonames[i]), sonames[i]) == 0) {
                mapped[i] = true;
            }
        }
    }
    std::vector<std::string> names;
    for (int i = 0; i < libraryCount; ++i) {
        if (mapped[i]) {
            names.emplace_back(sonames[i]);
        }
    }
    return names;
}

} // namespace quarn::ondemand

// Called by the resolver with every argument register saved.
extern "C" __attribute__((visibility("hidden"))) void quarn_ondemand_load() noexcept {
    quarn::ondemand::loadMediaLibraries();
}

// The resolver: an entry point whose slot is not bound yet jumps here with its own address in
// %r11. It keeps the caller's arguments (integer registers, %al of variadic calls, %xmm0-7 and
// whatever lies on the stack), loads, restores them and jumps to the entry point again, which now
// goes to the library function as if it had been called directly.
__asm__(R"(
    .pushsection .text
    .balign 16
    .globl quarn_ondemand_resolve
    .hidden quarn_ondemand_resolve
    .type quarn_ondemand_resolve, @function
quarn_ondemand_resolve:
    .cfi_startproc
    endbr64
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    subq $208, %rsp
    andq $-16, %rsp
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movq %rax, 48(%rsp)
    movq %r10, 56(%rsp)
    movq %r11, 64(%rsp)
    movaps %xmm0, 80(%rsp)
    movaps %xmm1, 96(%rsp)
    movaps %xmm2, 112(%rsp)
    movaps %xmm3, 128(%rsp)
    movaps %xmm4, 144(%rsp)
    movaps %xmm5, 160(%rsp)
    movaps %xmm6, 176(%rsp)
    movaps %xmm7, 192(%rsp)
    call quarn_ondemand_load
    movaps 192(%rsp), %xmm7
    movaps 176(%rsp), %xmm6
    movaps 160(%rsp), %xmm5
    movaps 144(%rsp), %xmm4
    movaps 128(%rsp), %xmm3
    movaps 112(%rsp), %xmm2
    movaps 96(%rsp), %xmm1
    movaps 80(%rsp), %xmm0
    movq 64(%rsp), %r11
    movq 56(%rsp), %r10
    movq 48(%rsp), %rax
    movq 40(%rsp), %r9
    movq 32(%rsp), %r8
    movq 24(%rsp), %rcx
    movq 16(%rsp), %rdx
    movq 8(%rsp), %rsi
    movq 0(%rsp), %rdi
    movq %rbp, %rsp
    .cfi_def_cfa_register %rsp
    popq %rbp
    .cfi_def_cfa_offset 8
    jmp *%r11
    .cfi_endproc
    .size quarn_ondemand_resolve, .-quarn_ondemand_resolve
    .popsection
)");
