/* The counting plugin's self-test, an ARM program: a loop of exactly three instructions per
 * turn, in assembly so no compiler choice can change it, between the plugin's two markers, run
 * for N and for 2N turns. The two windows then differ by exactly 3N instructions; whatever else
 * a window holds (the end of one marker call, the start of the other) is the same in both.
 * `make bench-arm-selftest` checks the difference from the plugin's output. */
#include <stdio.h>
#include <stdlib.h>

enum { kMarkerWord = 0x50455246, kStartWindow = 1, kEndWindow = 2, kArmGetpid = 20 };

static void marker(long operation, long label) {
    register long r0 __asm__("r0") = kMarkerWord;
    register long r1 __asm__("r1") = operation;
    register long r2 __asm__("r2") = label;
    register long r7 __asm__("r7") = kArmGetpid;
    __asm__ volatile("svc #0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
}

static void count_turns(unsigned long turns, long label) {
    marker(kStartWindow, 0);
    __asm__ volatile("1: subs %0, %0, #1\n"
                     "   nop\n"
                     "   bne 1b\n"
                     : "+r"(turns)
                     :
                     : "cc");
    marker(kEndWindow, label);
}

int main(int argc, char **argv) {
    unsigned long turns = argc > 1 ? strtoul(argv[1], NULL, 10) : 1000;
    if (turns == 0) return 2;
    count_turns(turns, 1);
    count_turns(2 * turns, 2);
    printf("turns %lu\n", turns);
    return 0;
}
