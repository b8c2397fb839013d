/* The cache model's self-test, an ARM program: access patterns whose misses under a 16 KiB,
 * 4-way, 32-byte-line LRU cache are known exactly, each in a window of its own. Every window
 * is one assembly block from marker to marker, so no compiler choice adds an access; the cache
 * is empty when a window opens. `make bench-arm-cache-selftest` compares the plugin's output
 * with the expected counts, which the program prints as "expect LABEL KEY VALUE" lines. */
#include <stdint.h>
#include <stdio.h>

enum { kMarkerWord = 0x50455246, kStartWindow = 1, kEndWindow = 2, kNameRegion = 3, kSetPhase = 4 };
enum { kArmGetpid = 20, kLine = 32, kCache = 16 * 1024, kWayStride = kCache / 4 };

static uint32_t buffer[2 * kCache / 4] __attribute__((aligned(kLine)));

static void marker(long operation, long a, long b, long c) {
    register long r0 __asm__("r0") = kMarkerWord;
    register long r1 __asm__("r1") = operation;
    register long r2 __asm__("r2") = a;
    register long r3 __asm__("r3") = b;
    register long r4 __asm__("r4") = c;
    register long r7 __asm__("r7") = kArmGetpid;
    __asm__ volatile("svc #0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r7) : "memory");
}

/* One window: `passes` times, `count` word accesses from `base` `stride` bytes apart, loads
 * (mode 0) or stores (mode 1); with mode 2 a store pass and then a load pass; with mode 3
 * loads, and phase 1 from the second pass on. The parameters are read into registers before
 * the window opens. */
/* The marker word built in r0 from immediates: inside a window a literal load would count. */
#define MARKER_WORD_TO_R0                                                                          \
    "   mov r0, #0x50000000\n"                                                                     \
    "   orr r0, r0, #0x450000\n"                                                                   \
    "   orr r0, r0, #0x5200\n"                                                                     \
    "   orr r0, r0, #0x46\n"

struct walk {
    uint32_t *base;
    long count, stride, passes, mode, label;
};

static void walk(long label, uint32_t *base, long count, long stride, long passes, long mode) {
    struct walk w = {base, count, stride, passes, mode, label};
    register struct walk *r0 __asm__("r0") = &w;
    __asm__ volatile("   ldr r8, [r0, #0]\n"    /* base */
                     "   ldr r9, [r0, #4]\n"    /* count */
                     "   ldr r10, [r0, #8]\n"   /* stride */
                     "   ldr r12, [r0, #12]\n"  /* passes */
                     "   ldr r3, [r0, #16]\n"   /* mode */
                     "   ldr lr, [r0, #20]\n"   /* label */
                     "   ldr r0, =0x50455246\n" /* a literal load, before the window opens */
                     "   mov r1, #1\n"
                     "   mov r2, #0\n"
                     "   mov r7, #20\n"
                     "   svc #0\n"
                     "   mov r5, #0\n" /* pass number */
                     "1: mov r4, r8\n"
                     "   mov r6, r9\n"
                     "   cmp r3, #3\n"
                     "   cmpeq r5, #1\n"
                     "   bne 2f\n" MARKER_WORD_TO_R0 "   mov r1, #4\n"
                     "   mov r2, #1\n"
                     "   svc #0\n"
                     "2: cmp r3, #1\n"
                     "   beq 4f\n"
                     "   cmp r3, #2\n"
                     "   cmpeq r5, #0\n"
                     "   beq 4f\n"
                     "3: ldr r1, [r4], r10\n"
                     "   subs r6, r6, #1\n"
                     "   bne 3b\n"
                     "   b 5f\n"
                     "4: str r6, [r4], r10\n"
                     "   subs r6, r6, #1\n"
                     "   bne 4b\n"
                     "5: add r5, r5, #1\n"
                     "   cmp r5, r12\n"
                     "   blt 1b\n" MARKER_WORD_TO_R0 "   mov r1, #2\n"
                     "   mov r2, lr\n"
                     "   svc #0\n"
                     : "+r"(r0)
                     :
                     : "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r12", "lr",
                       "cc", "memory");
}

/* Straight code of KIB KiB, aligned to a line, that runs `passes` times by its own loop (its
 * last three instructions): the instruction cache's patterns. */
#define CODE_BLOCK(name, kib)                                                                      \
    __asm__(".pushsection .text." #name ",\"ax\",%progbits\n.balign 32\n.global " #name            \
            "\n.type " #name ",%function\n" #name ":\n.rept " #kib " * 256 - 3\nnop\n.endr\n"      \
            "subs r0, r0, #1\nbne " #name "\nbx lr\n.size " #name ", . - " #name                   \
            "\n.popsection\n");                                                                    \
    void name(int passes);
CODE_BLOCK(code8k, 8)
CODE_BLOCK(code24k, 24)

static void run_code(int label, void (*block)(int), int passes) {
    marker(kStartWindow, 0, 0, 0);
    block(passes);
    marker(kEndWindow, label, 0, 0);
}

static void expect(int label, const char *key, long value) {
    printf("expect %d %s %ld\n", label, key, value);
}

int main(void) {
    uint32_t *b = buffer;
    /* 8 KiB read twice: it fits, so only the first pass misses, once a line. */
    walk(1, b, 2048, 4, 2, 0);
    expect(1, "loads", 4096), expect(1, "lm0", 256), expect(1, "lm1", 256);
    expect(1, "sm0", 0), expect(1, "stores", 0);
    /* 32 KiB read twice: LRU keeps nothing of a sequential pass twice the cache. */
    walk(2, b, 8192, 4, 2, 0);
    expect(2, "lm0", 2048), expect(2, "lm1", 2048);
    /* 4 KiB written: without write-allocate every store misses, with it one a line. */
    walk(3, b, 1024, 4, 1, 1);
    expect(3, "stores", 1024), expect(3, "sm0", 1024), expect(3, "sm1", 128);
    expect(3, "sl0", 128), expect(3, "sl1", 128); /* a merging buffer: one write a line */
    expect(3, "lm0", 0), expect(3, "store_bytes", 4096);
    /* 4 KiB written, then read: the loads find the lines only where the stores allocated. */
    walk(4, b, 1024, 4, 2, 2);
    expect(4, "sm0", 1024), expect(4, "lm0", 128), expect(4, "sm1", 128), expect(4, "lm1", 0);
    /* Ten rounds over 5 lines of one set: 4 ways, LRU, so every access misses... */
    walk(5, b, 5, kWayStride, 10, 0);
    expect(5, "loads", 50), expect(5, "lm0", 50);
    /* ... and over 4 lines of one set: only the first round misses. */
    walk(6, b, 4, kWayStride, 10, 0);
    expect(6, "loads", 40), expect(6, "lm0", 4);
    /* Two lines of adjacent sets, a word apart across the boundary, touched by one access
     * that straddles them (an unaligned word at byte 30): two misses for one load. */
    walk(7, (uint32_t *)((char *)b + 30), 1, 0, 1, 0);
    expect(7, "loads", 1), expect(7, "lm0", 2);
    /* Twice over 8 lines of one set, stored to: no two stores in a row share a line, so
     * nothing merges, and 8 lines in 4 ways keep none of them even with write-allocate. */
    walk(9, b, 8, kWayStride, 2, 1);
    expect(9, "stores", 16), expect(9, "sm0", 16), expect(9, "sl0", 16), expect(9, "sm1", 16);
    expect(9, "sl1", 16);
    /* Ranges and phases: 4 KiB named "r0" and the next 4 KiB "r1", read twice, the second
     * pass in phase 1: each range misses 128 times in phase 0 and never in phase 1. */
    marker(kNameRegion, (long)b, 4096, 0);
    marker(kNameRegion, (long)b + 4096, 4096, 1);
    walk(8, b, 2048, 4, 2, 3);
    expect(8, "region 0 r0 loads", 1024), expect(8, "region 0 r0 lm0", 128);
    expect(8, "region 0 r1 loads", 1024), expect(8, "region 0 r1 lm0", 128);
    expect(8, "region 1 r0 loads", 1024), expect(8, "region 1 r0 lm0", 0);
    expect(8, "region 1 r1 loads", 1024), expect(8, "region 1 r1 lm0", 0);
    /* The instruction cache, by the misses of the code blocks themselves (the window's total
     * adds those of the calls around them): 8 KiB run 4 times fits, so only its first pass
     * misses, once a line; 24 KiB is 6 lines a set, a cyclic sweep LRU keeps none of. */
    run_code(10, code8k, 4);
    expect(10, "imsym code8k", 256);
    run_code(11, code24k, 4);
    expect(11, "imsym code24k", 3072);
    return 0;
}
