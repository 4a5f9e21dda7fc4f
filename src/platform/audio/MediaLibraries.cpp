// The FFmpeg libraries pull in about a hundred more shared libraries, which
// the first window never needs. The program is not linked against them:
// every FFmpeg function it calls is defined here as a jump through a slot
// that first points at a binder, which opens the libraries when the first of
// them is called and puts the real address in the slot. A call after that
// costs one indirect jump, as a call through the PLT does.
//
// A function missing from the list below fails the link with an undefined
// reference: add it to its library's list.
#include "platform/audio/MediaLibraries.h"

#if defined(__x86_64__)

#include <QtGlobal>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

#define RC_MEDIA_FUNCTIONS(X)                                                                                        \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_dict_get) X(av_find_best_stream)                     \
    X(av_find_input_format) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable)      \
    X(av_frame_unref) X(av_free) X(av_freep) X(av_get_bits_per_sample) X(av_interleaved_write_frame)                 \
    X(av_malloc) X(av_new_packet) X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts)                       \
    X(av_packet_unref) X(av_probe_input_buffer2) X(av_read_frame) X(av_rescale_q) X(av_seek_frame)                   \
    X(av_strerror) X(av_write_frame) X(av_write_trailer) X(avcodec_alloc_context3) X(avcodec_find_decoder)           \
    X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(avcodec_flush_buffers) X(avcodec_free_context)         \
    X(avcodec_get_name) X(avcodec_open2) X(avcodec_parameters_alloc) X(avcodec_parameters_copy)                      \
    X(avcodec_parameters_free) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)                   \
    X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet)                  \
    X(avformat_alloc_context) X(avformat_alloc_output_context2) X(avformat_close_input)                              \
    X(avformat_find_stream_info) X(avformat_free_context) X(avformat_index_get_entries_count)                        \
    X(avformat_index_get_entry) X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header)               \
    X(avio_alloc_context) X(avio_close_dyn_buf) X(avio_context_free) X(avio_flush) X(avio_open_dyn_buf)              \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)

namespace {

enum Function {
#define RC_ENUM(name) F_##name,
    RC_MEDIA_FUNCTIONS(RC_ENUM)
#undef RC_ENUM
    kFunctionCount
};

const char* const kNames[] = {
#define RC_NAME(name) #name,
    RC_MEDIA_FUNCTIONS(RC_NAME)
#undef RC_NAME
};

// Sonames from the build, dependencies first.
const char* const kLibraries[] = {RC_SONAME_AVUTIL, RC_SONAME_SWRESAMPLE, RC_SONAME_AVCODEC, RC_SONAME_AVFORMAT};

struct Loaded
{
    std::mutex mutex;
    std::array<void*, std::size(kLibraries)> handles{};
    bool opened = false;
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

void openLibrariesLocked(Loaded& l)
{
    if (l.opened)
        return;
    for (size_t i = 0; i < std::size(kLibraries); ++i) {
        l.handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_GLOBAL);
        if (!l.handles[i]) {
            std::fprintf(stderr, "cannot load %s: %s\n", kLibraries[i], dlerror());
            std::abort();
        }
    }
    l.opened = true;
}

} // namespace

extern "C" {

// The slots, in the order of the list; defined below.
extern void* rc_media_slots[kFunctionCount];

// Called by a binder with its function's slot: the real address, also
// stored in the slot. A missing library or function ends the program, as
// the dynamic loader would have at start.
void* rc_media_bind(void** slot)
{
    const long index = long(slot - rc_media_slots);
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    openLibrariesLocked(l);
    void* address = nullptr;
    for (void* handle : l.handles) {
        if ((address = dlsym(handle, kNames[index])))
            break;
    }
    if (!address) {
        std::fprintf(stderr, "cannot find %s in the FFmpeg libraries\n", kNames[index]);
        std::abort();
    }
    __atomic_store_n(slot, address, __ATOMIC_RELEASE);
    return address;
}

} // extern "C"

// Each function jumps through its slot. Each slot starts at the function's
// binder, which pushes the slot's address and goes to the common binder: it
// keeps the argument registers (integer, vector, and the vector count of a
// variadic call), binds, and jumps to the real function with the caller's
// arguments and return address in place.
#define RC_FUNCTION(name)                                                                                        \
    ".globl " #name "\n"                                                                                          \
    ".type " #name ",@function\n"                                                                                 \
    #name ":\n"                                                                                                   \
    "    endbr64\n"                                                                                               \
    "    jmp *rc_media_slot_" #name "(%rip)\n"                                                                   \
    ".size " #name ",.-" #name "\n"                                                                              \
    "rc_media_binder_" #name ":\n"                                                                                \
    "    endbr64\n"                                                                                               \
    "    leaq rc_media_slot_" #name "(%rip), %r11\n"                                                             \
    "    pushq %r11\n"                                                                                            \
    "    jmp rc_media_common_binder\n"
#define RC_SLOT(name) "rc_media_slot_" #name ": .quad rc_media_binder_" #name "\n"

asm(".text\n"
    RC_MEDIA_FUNCTIONS(RC_FUNCTION)
    "rc_media_common_binder:\n"
    "    pushq %rdi\n    pushq %rsi\n    pushq %rdx\n    pushq %rcx\n"
    "    pushq %r8\n    pushq %r9\n    pushq %rax\n"
    "    subq $136, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n    movdqu %xmm1, 16(%rsp)\n    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n    movdqu %xmm4, 64(%rsp)\n    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n    movdqu %xmm7, 112(%rsp)\n"
    "    movq 192(%rsp), %rdi\n"
    "    call rc_media_bind@PLT\n"
    "    movq %rax, %r11\n"
    "    movdqu 0(%rsp), %xmm0\n    movdqu 16(%rsp), %xmm1\n    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n    movdqu 64(%rsp), %xmm4\n    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n    movdqu 112(%rsp), %xmm7\n"
    "    addq $136, %rsp\n"
    "    popq %rax\n    popq %r9\n    popq %r8\n    popq %rcx\n"
    "    popq %rdx\n    popq %rsi\n    popq %rdi\n"
    "    addq $8, %rsp\n"
    "    jmp *%r11\n"
    ".section .data.rel.local,\"aw\"\n"
    ".balign 8\n"
    ".globl rc_media_slots\n"
    ".hidden rc_media_slots\n"
    "rc_media_slots:\n"
    RC_MEDIA_FUNCTIONS(RC_SLOT)
    ".text\n");

bool plat::MediaLibraries::isLoaded()
{
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    return l.opened;
}

#else

// Linked as usual: loaded with the program.
bool plat::MediaLibraries::isLoaded()
{
    return true;
}

#endif
