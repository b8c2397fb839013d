/* A QEMU TCG plugin (plugin API version 1, QEMU 7.2 user mode) that counts the guest
 * instructions executed between two marker system calls of the measured program, and credits
 * them to the function (ELF symbol of the executable) where each translation block starts.
 *
 *   syscall(SYS_getpid, 0x50455246, 1, 0)      starts a window: every counter back to zero
 *   syscall(SYS_getpid, 0x50455246, 2, LABEL)  ends it: appends to the out= file
 *       window LABEL insns TOTAL
 *       sym COUNT NAME                          (the `syms=` hottest functions, hottest first)
 *
 * Plugin arguments: out=FILE (default insn_count.out), syms=N (default 40).
 *
 * A count is a number of executed ARM instructions (conditional ones whose condition failed
 * included), not of cycles: nothing here models caches, the pipeline or branch prediction.
 * Debian ships no qemu-plugin.h, so the few declarations used are written out below; they are
 * the ones of API version 1, which is what this qemu checks `qemu_plugin_version` against. */
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- The part of the QEMU plugin API (version 1) this plugin uses ---------------------- */
typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t {
    const char *target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t, struct qemu_plugin_tb *);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t, unsigned int, int64_t, uint64_t,
                                              uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                                              uint64_t, uint64_t);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t, qemu_plugin_vcpu_tb_trans_cb_t);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *, enum qemu_plugin_op, void *,
                                              uint64_t);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t, qemu_plugin_vcpu_syscall_cb_t);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *, size_t);
const char *qemu_plugin_insn_symbol(const struct qemu_plugin_insn *);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* ---- Counting ------------------------------------------------------------------------ */
enum { kMarkerWord = 0x50455246, kStartWindow = 1, kEndWindow = 2, kArmGetpid = 20 };

/* One translated block: how often it ran since the window opened, and what it is. A block
 * translated again (after a flush) gets a second record; both count. */
struct block {
    uint64_t runs;
    uint32_t insns;
    const char *symbol;
};

static struct block **blocks;
static size_t block_count, block_capacity;
static const char *out_path = "insn_count.out";
static size_t symbols_listed = 40;

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    struct block *b = calloc(1, sizeof *b);
    if (!b) abort();
    size_t n = qemu_plugin_tb_n_insns(tb);
    b->insns = (uint32_t)n;
    b->symbol = n ? qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0)) : NULL;
    if (!b->symbol) b->symbol = "?";
    if (block_count == block_capacity) {
        block_capacity = block_capacity ? 2 * block_capacity : 4096;
        blocks = realloc(blocks, block_capacity * sizeof *blocks);
        if (!blocks) abort();
    }
    blocks[block_count++] = b;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->runs, 1);
}

struct symbol_total {
    const char *name;
    uint64_t insns;
};

static int by_name(const void *a, const void *b) {
    const struct block *x = *(struct block *const *)a, *y = *(struct block *const *)b;
    return x->symbol == y->symbol ? 0 : strcmp(x->symbol, y->symbol);
}

static int by_insns_descending(const void *a, const void *b) {
    const struct symbol_total *x = a, *y = b;
    return x->insns < y->insns ? 1 : x->insns > y->insns ? -1 : strcmp(x->name, y->name);
}

static void end_window(uint64_t label) {
    struct block **ran = malloc((block_count + 1) * sizeof *ran);
    struct symbol_total *totals = calloc(block_count + 1, sizeof *totals);
    if (!ran || !totals) abort();
    size_t nran = 0, ntotals = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < block_count; ++i)
        if (blocks[i]->runs) ran[nran++] = blocks[i];
    qsort(ran, nran, sizeof *ran, by_name);
    for (size_t i = 0; i < nran; ++i) {
        uint64_t insns = ran[i]->runs * ran[i]->insns;
        total += insns;
        if (!ntotals || by_name(&ran[i], &ran[i - 1]) != 0) totals[ntotals++].name = ran[i]->symbol;
        totals[ntotals - 1].insns += insns;
    }
    qsort(totals, ntotals, sizeof *totals, by_insns_descending);
    FILE *f = fopen(out_path, "a");
    if (f) {
        fprintf(f, "window %" PRIu64 " insns %" PRIu64 "\n", label, total);
        for (size_t k = 0; k < ntotals && k < symbols_listed; ++k)
            fprintf(f, "sym %" PRIu64 " %s\n", totals[k].insns, totals[k].name);
        fclose(f);
    } else {
        fprintf(stderr, "insn_count_plugin: cannot write %s\n", out_path);
    }
    free(totals);
    free(ran);
}

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t number, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                       uint64_t a8) {
    (void)id, (void)vcpu, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
    if (number != kArmGetpid || (uint32_t)a1 != kMarkerWord) return;
    if ((uint32_t)a2 == kStartWindow) {
        for (size_t i = 0; i < block_count; ++i) blocks[i]->runs = 0;
    } else if ((uint32_t)a2 == kEndWindow) {
        end_window((uint32_t)a3);
    }
}

__attribute__((visibility("default"))) int
qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv) {
    if (info->system_emulation) {
        fprintf(stderr, "insn_count_plugin: user mode only (qemu-arm)\n");
        return -1;
    }
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            out_path = argv[i] + 4;
        } else if (strncmp(argv[i], "syms=", 5) == 0) {
            symbols_listed = (size_t)strtoul(argv[i] + 5, NULL, 10);
        } else {
            fprintf(stderr, "insn_count_plugin: unknown argument %s (out=FILE, syms=N)\n", argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
    return 0;
}
