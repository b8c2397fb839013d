/* A QEMU TCG plugin (plugin API version 1, QEMU 7.2 user mode) that counts, between two marker
 * system calls of the measured program, the guest instructions executed and the data accesses
 * they make, and feeds every access through two models of the ARM1176JZF-S L1 data cache at
 * once: 16 KiB, 4 ways, 32-byte lines (128 sets), LRU, one allocating a line on read misses
 * only (write-back, read-allocate: the ARM1176's policy, "wa0") and one allocating on write
 * misses as well ("wa1"). Both caches start empty when a window opens.
 *
 *   syscall(SYS_getpid, 0x50455246, 1, 0)      starts a window: every counter back to zero
 *   syscall(SYS_getpid, 0x50455246, 2, LABEL)  ends it: appends to the out= file
 *       window LABEL insns TOTAL
 *       access loads L stores S store_bytes B
 *       cache wa0 load_misses LM store_misses SM store_lines SL
 *       cache wa1 load_misses LM store_misses SM store_lines SL
 *       region PHASE NAME LOADS STORES LM0 SM0 LM1 SM1   (accesses by named address range)
 *       msym LM0 SM0 LM1 SM1 NAME               (the `msyms=` functions with most wa0 misses)
 *       icache fetches F misses M               (the L1 instruction cache: 16 KiB, 4 ways,
 *                                                32-byte lines, LRU, empty at the start; one
 *                                                fetch per line a block's run enters)
 *       imsym M NAME                            (the `msyms=` functions with most of those)
 *       sym COUNT NAME                          (the `syms=` hottest functions, hottest first)
 *   syscall(SYS_getpid, 0x50455246, 3, BASE, SIZE, ID)  names [BASE, BASE + SIZE) region ID
 *       (0..kRegions-1; the name is the ID's entry in the names= list, else "rID"); an access
 *       in no named range counts under "other". Ranges stay named until the window ends.
 *   syscall(SYS_getpid, 0x50455246, 4, PHASE)  later accesses count under phase PHASE (0..3;
 *       a window opens in phase 0)
 *
 * Plugin arguments: out=FILE (default insn_count.out), syms=N (default 40), msyms=N (default
 * 12), names=A:B:C (region names by ID), cache=0 (instructions only: no access is looked at).
 *
 * An instruction count is a number of executed ARM instructions (conditional ones whose
 * condition failed included), credited to the function (ELF symbol of the executable) where its
 * translation block starts; inlined code counts in its caller. A miss is a cache line looked up
 * and found absent: an access that straddles two lines looks at both. With write-allocate off,
 * every store to an absent line counts, an upper bound on the bus writes a merging write buffer
 * would make; `store_lines` counts the store misses that went to another line than the store
 * miss before them, the bus writes of a buffer that merged every run of stores to one absent
 * line (a lower bound). Nothing else of the write buffer is modelled, nor L2, prefetch, the
 * pipeline or instruction fetches: the figures are counts, not cycles. Debian ships no
 * qemu-plugin.h, so the few declarations used are written out below; they are the ones of API
 * version 1, which is what this qemu checks `qemu_plugin_version` against. */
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
typedef uint32_t qemu_plugin_meminfo_t;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_mem_rw { QEMU_PLUGIN_MEM_R = 1, QEMU_PLUGIN_MEM_W, QEMU_PLUGIN_MEM_RW };
typedef void (*qemu_plugin_vcpu_mem_cb_t)(unsigned int, qemu_plugin_meminfo_t, uint64_t, void *);
void qemu_plugin_register_vcpu_mem_cb(struct qemu_plugin_insn *, qemu_plugin_vcpu_mem_cb_t,
                                      enum qemu_plugin_cb_flags, enum qemu_plugin_mem_rw, void *);
unsigned int qemu_plugin_mem_size_shift(qemu_plugin_meminfo_t);
bool qemu_plugin_mem_is_store(qemu_plugin_meminfo_t);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *, size_t);
const char *qemu_plugin_insn_symbol(const struct qemu_plugin_insn *);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int, void *);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *, qemu_plugin_vcpu_udata_cb_t,
                                          enum qemu_plugin_cb_flags, void *);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* ---- Markers ------------------------------------------------------------------------- */
enum {
    kMarkerWord = 0x50455246,
    kStartWindow = 1,
    kEndWindow = 2,
    kNameRegion = 3,
    kSetPhase = 4,
    kArmGetpid = 20
};

/* ---- The cache model ------------------------------------------------------------------ */
enum { kLineShift = 5, kSets = 128, kWays = 4 };
enum { kNoWriteAllocate, kWriteAllocate, kPolicies };

/* One cache: per set, the tags of its ways from most to least recently used (way 0 the most
 * recent), and how many are valid. */
struct cache {
    uint32_t tag[kSets][kWays];
    uint8_t valid[kSets];
};

/* Whether `line` was present; on a miss the line is brought in when `allocate`, evicting the
 * least recently used way. A hit makes the line the most recently used. */
static bool cache_access(struct cache *c, uint32_t line, bool allocate) {
    uint32_t set = line % kSets, tag = line / kSets;
    uint32_t *ways = c->tag[set];
    int n = c->valid[set];
    for (int w = 0; w < n; ++w) {
        if (ways[w] == tag) {
            for (; w > 0; --w) ways[w] = ways[w - 1];
            ways[0] = tag;
            return true;
        }
    }
    if (allocate) {
        int w = n < kWays ? n : kWays - 1;
        for (; w > 0; --w) ways[w] = ways[w - 1];
        ways[0] = tag;
        if (n < kWays) c->valid[set] = (uint8_t)(n + 1);
    }
    return false;
}

/* What a set of accesses did: accesses, bytes stored, and misses under each policy. */
struct traffic {
    uint64_t loads, stores, store_bytes;
    uint64_t load_misses[kPolicies], store_misses[kPolicies];
};

static void traffic_add(struct traffic *t, bool store, uint32_t bytes,
                        const uint32_t misses[kPolicies]) {
    if (store) {
        ++t->stores;
        t->store_bytes += bytes;
    } else {
        ++t->loads;
    }
    for (int p = 0; p < kPolicies; ++p) {
        if (store)
            t->store_misses[p] += misses[p];
        else
            t->load_misses[p] += misses[p];
    }
}

/* ---- Counting ------------------------------------------------------------------------ */
/* One translated block: how often it ran since the window opened, what it is, and the
 * accesses its instructions made. A block translated again (after a flush) gets a second
 * record; both count. */
struct block {
    uint64_t runs;
    uint32_t insns;
    const char *symbol;
    struct traffic traffic;
    uint64_t fetch_misses; /* instruction-cache misses of its runs */
    size_t line_count;     /* the cache lines its instructions lie in, in address order */
    uint32_t *lines;
};

enum { kRegions = 16, kPhases = 4, kOther = kRegions };
struct region {
    uint32_t base, size;
};

static struct block **blocks;
static size_t block_count, block_capacity;
static const char *out_path = "insn_count.out";
static size_t symbols_listed = 40, miss_symbols_listed = 12;
static bool model_cache = true;
static char *region_names[kRegions];

static bool counting;
static int phase;
static struct cache caches[kPolicies];
static struct traffic total_traffic;
/* Per policy: the line of the latest store miss, and the store misses that began a new run. */
static uint32_t last_store_miss_line[kPolicies];
static uint64_t store_lines[kPolicies];
static struct region regions[kRegions];
static struct traffic region_traffic[kPhases][kRegions + 1];
/* The instruction cache: the ARM1176's is the data cache's shape (16 KiB, 4 ways, 32-byte
 * lines); modelled as LRU, a line brought in on every miss. */
static struct cache icache;
static uint64_t fetches, fetch_misses;

static int region_of(uint32_t address) {
    for (int r = 0; r < kRegions; ++r)
        if (address - regions[r].base < regions[r].size) return r;
    return kOther;
}

static void on_access(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *udata) {
    (void)vcpu;
    if (!counting) return;
    struct block *b = udata;
    bool store = qemu_plugin_mem_is_store(info);
    uint32_t bytes = 1u << qemu_plugin_mem_size_shift(info);
    uint32_t address = (uint32_t)vaddr;
    uint32_t first = address >> kLineShift, last = (address + bytes - 1) >> kLineShift;
    uint32_t misses[kPolicies];
    for (int p = 0; p < kPolicies; ++p) {
        bool allocate = !store || p == kWriteAllocate;
        misses[p] = 0;
        for (uint32_t line = first; line <= last; ++line) {
            if (cache_access(&caches[p], line, allocate)) continue;
            ++misses[p];
            if (store && line != last_store_miss_line[p]) ++store_lines[p];
            if (store) last_store_miss_line[p] = line;
        }
    }
    traffic_add(&total_traffic, store, bytes, misses);
    traffic_add(&b->traffic, store, bytes, misses);
    traffic_add(&region_traffic[phase][region_of(address)], store, bytes, misses);
}

/* A run of a block fetches each of its lines once, in address order (the later instructions of
 * a line always hit): the same misses as a lookup per instruction. */
static void on_block_run(unsigned int vcpu, void *udata) {
    (void)vcpu;
    if (!counting) return;
    struct block *b = udata;
    for (size_t k = 0; k < b->line_count; ++k) {
        ++fetches;
        if (!cache_access(&icache, b->lines[k], true)) ++fetch_misses, ++b->fetch_misses;
    }
}

static void register_fetches(struct block *b, struct qemu_plugin_tb *tb, size_t n) {
    b->lines = malloc((2 * n + 1) * sizeof *b->lines);
    if (!b->lines) abort();
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        uint32_t at = (uint32_t)qemu_plugin_insn_vaddr(insn);
        uint32_t size = (uint32_t)qemu_plugin_insn_size(insn);
        uint32_t first = at >> kLineShift, last = (at + (size ? size : 1) - 1) >> kLineShift;
        for (uint32_t line = first; line - first <= last - first; ++line)
            if (!b->line_count || b->lines[b->line_count - 1] != line)
                b->lines[b->line_count++] = line;
    }
    qemu_plugin_register_vcpu_tb_exec_cb(tb, on_block_run, QEMU_PLUGIN_CB_NO_REGS, b);
}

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
    if (model_cache) register_fetches(b, tb, n);
    if (model_cache)
        for (size_t i = 0; i < n; ++i)
            qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), on_access,
                                             QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, b);
}

struct symbol_total {
    const char *name;
    uint64_t insns;
    struct traffic traffic;
    uint64_t fetch_misses;
};

static int by_name(const void *a, const void *b) {
    const struct block *x = *(struct block *const *)a, *y = *(struct block *const *)b;
    return x->symbol == y->symbol ? 0 : strcmp(x->symbol, y->symbol);
}

static int by_insns_descending(const void *a, const void *b) {
    const struct symbol_total *x = a, *y = b;
    return x->insns < y->insns ? 1 : x->insns > y->insns ? -1 : strcmp(x->name, y->name);
}

static uint64_t misses_without_allocate(const struct traffic *t) {
    return t->load_misses[kNoWriteAllocate] + t->store_misses[kNoWriteAllocate];
}

static int by_misses_descending(const void *a, const void *b) {
    const struct symbol_total *x = a, *y = b;
    uint64_t u = misses_without_allocate(&x->traffic), v = misses_without_allocate(&y->traffic);
    return u < v ? 1 : u > v ? -1 : strcmp(x->name, y->name);
}

static int by_fetch_misses_descending(const void *a, const void *b) {
    const struct symbol_total *x = a, *y = b;
    uint64_t u = x->fetch_misses, v = y->fetch_misses;
    return u < v ? 1 : u > v ? -1 : strcmp(x->name, y->name);
}

static void traffic_sum(struct traffic *to, const struct traffic *from) {
    to->loads += from->loads;
    to->stores += from->stores;
    to->store_bytes += from->store_bytes;
    for (int p = 0; p < kPolicies; ++p) {
        to->load_misses[p] += from->load_misses[p];
        to->store_misses[p] += from->store_misses[p];
    }
}

static void print_misses(FILE *f, const struct traffic *t) {
    fprintf(f, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64, t->load_misses[kNoWriteAllocate],
            t->store_misses[kNoWriteAllocate], t->load_misses[kWriteAllocate],
            t->store_misses[kWriteAllocate]);
}

static void print_traffic(FILE *f) {
    const struct traffic *t = &total_traffic;
    fprintf(f, "access loads %" PRIu64 " stores %" PRIu64 " store_bytes %" PRIu64 "\n", t->loads,
            t->stores, t->store_bytes);
    fprintf(f,
            "cache wa0 load_misses %" PRIu64 " store_misses %" PRIu64 " store_lines %" PRIu64 "\n",
            t->load_misses[kNoWriteAllocate], t->store_misses[kNoWriteAllocate],
            store_lines[kNoWriteAllocate]);
    fprintf(f,
            "cache wa1 load_misses %" PRIu64 " store_misses %" PRIu64 " store_lines %" PRIu64 "\n",
            t->load_misses[kWriteAllocate], t->store_misses[kWriteAllocate],
            store_lines[kWriteAllocate]);
    for (int ph = 0; ph < kPhases; ++ph) {
        for (int r = 0; r <= kRegions; ++r) {
            const struct traffic *rt = &region_traffic[ph][r];
            if (!rt->loads && !rt->stores) continue;
            char fallback[16];
            const char *name = r == kOther ? "other" : region_names[r];
            if (!name) snprintf(fallback, sizeof fallback, "r%d", r), name = fallback;
            fprintf(f, "region %d %s %" PRIu64 " %" PRIu64 " ", ph, name, rt->loads, rt->stores);
            print_misses(f, rt);
            fprintf(f, "\n");
        }
    }
}

static void end_window(uint64_t label) {
    struct block **ran = malloc((block_count + 1) * sizeof *ran);
    struct symbol_total *totals = calloc(block_count + 1, sizeof *totals);
    if (!ran || !totals) abort();
    size_t nran = 0, ntotals = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < block_count; ++i)
        if (blocks[i]->runs || blocks[i]->traffic.loads || blocks[i]->traffic.stores)
            ran[nran++] = blocks[i];
    qsort(ran, nran, sizeof *ran, by_name);
    for (size_t i = 0; i < nran; ++i) {
        uint64_t insns = ran[i]->runs * ran[i]->insns;
        total += insns;
        if (!ntotals || by_name(&ran[i], &ran[i - 1]) != 0) totals[ntotals++].name = ran[i]->symbol;
        totals[ntotals - 1].insns += insns;
        traffic_sum(&totals[ntotals - 1].traffic, &ran[i]->traffic);
        totals[ntotals - 1].fetch_misses += ran[i]->fetch_misses;
    }
    FILE *f = fopen(out_path, "a");
    if (f) {
        fprintf(f, "window %" PRIu64 " insns %" PRIu64 "\n", label, total);
        if (model_cache) {
            print_traffic(f);
            qsort(totals, ntotals, sizeof *totals, by_misses_descending);
            for (size_t k = 0; k < ntotals && k < miss_symbols_listed; ++k) {
                if (!misses_without_allocate(&totals[k].traffic)) break;
                fprintf(f, "msym ");
                print_misses(f, &totals[k].traffic);
                fprintf(f, " %s\n", totals[k].name);
            }
            fprintf(f, "icache fetches %" PRIu64 " misses %" PRIu64 "\n", fetches, fetch_misses);
            qsort(totals, ntotals, sizeof *totals, by_fetch_misses_descending);
            for (size_t k = 0; k < ntotals && k < miss_symbols_listed; ++k) {
                if (!totals[k].fetch_misses) break;
                fprintf(f, "imsym %" PRIu64 " %s\n", totals[k].fetch_misses, totals[k].name);
            }
        }
        qsort(totals, ntotals, sizeof *totals, by_insns_descending);
        for (size_t k = 0; k < ntotals && k < symbols_listed; ++k)
            fprintf(f, "sym %" PRIu64 " %s\n", totals[k].insns, totals[k].name);
        fclose(f);
    } else {
        fprintf(stderr, "insn_count_plugin: cannot write %s\n", out_path);
    }
    free(totals);
    free(ran);
}

static void start_window(void) {
    for (size_t i = 0; i < block_count; ++i) {
        blocks[i]->runs = 0;
        memset(&blocks[i]->traffic, 0, sizeof blocks[i]->traffic);
        blocks[i]->fetch_misses = 0;
    }
    memset(caches, 0, sizeof caches);
    memset(&icache, 0, sizeof icache);
    fetches = fetch_misses = 0;
    memset(&total_traffic, 0, sizeof total_traffic);
    memset(store_lines, 0, sizeof store_lines);
    memset(last_store_miss_line, 0xFF, sizeof last_store_miss_line);
    memset(region_traffic, 0, sizeof region_traffic);
    phase = 0;
    counting = true;
}

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t number, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                       uint64_t a8) {
    (void)id, (void)vcpu, (void)a6, (void)a7, (void)a8;
    if (number != kArmGetpid || (uint32_t)a1 != kMarkerWord) return;
    switch ((uint32_t)a2) {
    case kStartWindow:
        start_window();
        break;
    case kEndWindow:
        counting = false;
        end_window((uint32_t)a3);
        memset(regions, 0, sizeof regions);
        break;
    case kNameRegion:
        if ((uint32_t)a5 < kRegions)
            regions[(uint32_t)a5] = (struct region){(uint32_t)a3, (uint32_t)a4};
        break;
    case kSetPhase:
        if ((uint32_t)a3 < kPhases) phase = (int)(uint32_t)a3;
        break;
    }
}

/* names=A:B:C -> region_names[0] = "A", ... */
static void read_names(const char *list) {
    for (int r = 0; r < kRegions && *list; ++r) {
        size_t n = strcspn(list, ":");
        region_names[r] = malloc(n + 1);
        if (!region_names[r]) abort();
        memcpy(region_names[r], list, n);
        region_names[r][n] = '\0';
        list += n + (list[n] == ':');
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
        } else if (strncmp(argv[i], "msyms=", 6) == 0) {
            miss_symbols_listed = (size_t)strtoul(argv[i] + 6, NULL, 10);
        } else if (strncmp(argv[i], "names=", 6) == 0) {
            read_names(argv[i] + 6);
        } else if (strncmp(argv[i], "cache=", 6) == 0) {
            model_cache = argv[i][6] != '0';
        } else {
            fprintf(stderr,
                    "insn_count_plugin: unknown argument %s (out=FILE, syms=N, msyms=N, "
                    "names=A:B:..., cache=0|1)\n",
                    argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
    return 0;
}
