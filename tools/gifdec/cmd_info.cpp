// gifdec info: the stream's attributes, its comments and a table of its frames, as text or as
// JSON; where and why a damaged stream stopped; with --memory, what the library requests.
#include <stdio.h>

#include <string>
#include <vector>

#include "common.h"
#include "status_text.h"

namespace gifdec {

namespace {

// Reads each file to its end before printing anything about it: inspect decodes the whole stream
// into one FileReport, and the printers then work from that record, never from the decoder.
// run_info takes the files in order, picks the text or the JSON form, and sends failures and
// warnings through the shared report functions to standard error. The printers rely on two fields
// settled by inspect: opened says whether the stream attributes were filled in, and status is 0
// only when the stream ended normally. A refused file still carries its stop and its memory
// requests.
struct FileReport {
    std::string file;
    int32_t status = 0; // 0 when every frame decoded
    // Stays -1 when the stream ended normally or was refused at opening; otherwise it is the count
    // of frames decoded before the failure, which is also the zero-based number of the frame that
    // failed.
    int32_t failed_frame = -1;
    bool opened = false;
    bool trailer_missing = false;
    int error_number = 0; // errno of an input failure
    gifhost::StreamInfo stream;
    std::vector<gifhost::FrameInfo> frames;
    std::vector<gifhost::WatchedComment> comments;
    gifhost::Stop stop;
    gifhost::Requests requests;
    // The size after fitting, not the screen size; only the memory line prints it.
    int32_t picture_width = 0, picture_height = 0;
};

// Never reports anything itself: a refusal or a decoding failure is left in the returned record,
// together with whatever was learnt before it.
FileReport inspect(const std::string &file, const Args &args) {
    FileReport r;
    r.file = file;
    gifhost::Options o = session_options(args);
    // The attributes do not depend on the picture: keep it small, unless the requests for the
    // fit and format asked about are what is wanted.
    if (!args.memory) {
        // The requests recorded below then describe this small picture, so they are worth printing
        // only when args.memory is set, as both output forms check.
        o.fit_width = o.fit_height = 64;
        o.output_format = GIF_OUT_RGB888;
    }
    Session session;
    r.status = open_session(file, o, &session);
    r.error_number = session.source.error_number();
    r.stop = session.decoder.stop();
    r.requests = session.decoder.requests(); // what was requested before a refusal
    r.picture_width = session.decoder.width();
    r.picture_height = session.decoder.height();
    // Leaves opened false, so the printers skip the attributes, which still hold their defaults.
    if (r.status != 0) return r;
    gifhost::Decoder &dec = session.decoder;
    r.opened = true;
    r.stream = dec.stream();
    gifhost::FrameInfo f;
    // A partial frame comes with a failing status, hence the second test: it is kept as the last
    // entry of the table. The break below also means that f.partial can never be left over from an
    // earlier round when next_frame fails.
    while ((r.status = dec.next_frame(&f)) == GIFD_FRAME_DONE || f.partial) {
        r.frames.push_back(f);
        if (f.partial) break;
    }
    r.stream = dec.stream(); // the last loop extension is known once the stream has ended
    r.comments = dec.comments();
    r.stop = dec.stop();
    r.requests = dec.requests();
    r.picture_width = dec.width();
    r.picture_height = dec.height();
    r.trailer_missing = dec.trailer_missing();
    // The normal end has its own nonzero code; it becomes 0 here because the rest of the file
    // takes any nonzero status as a failure.
    if (r.status == GIFD_END_OF_STREAM) {
        r.status = 0;
    } else {
        r.failed_frame = dec.frames_decoded();
    }
    return r;
}

// A still image is shown, not timed: it has no delay to show.
bool still(const FileReport &r) { return r.frames.size() == 1 && r.status == 0; }

// Delays are counted in hundredths of a second, so the factor 10 gives milliseconds. The stored
// value is added, in its own unit, only when it differs: browser_delay 10 with stored_delay 0
// gives "100 ms (stored 0)". A negative stored_delay means the stream gave none.
std::string delay_text(const FileReport &r, const gifhost::FrameInfo &f) {
    if (still(r)) return "-";
    std::string t = std::to_string(f.browser_delay * 10) + " ms";
    if (f.stored_delay < 0) {
        t += " (none stored)";
    } else if (f.browser_delay != f.stored_delay) {
        t += " (stored " + std::to_string(f.stored_delay) + ")";
    }
    return t;
}

// Thousands separated by commas: 34,796.
std::string grouped(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 34796 has five digits, so
        // it falls before index 2, where three remain. The test on i keeps 123456 from starting
        // with a comma.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A comment for one line of text: printable ASCII kept, anything else as \xNN.
std::string printable(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else if (c == '\\') {
            // Doubled so that a backslash in the comment cannot be mistaken for the start of a
            // \xNN escape.
            out += "\\\\";
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// Shared by streams that failed part-way and files refused at opening, so it uses only stop and
// status, which inspect sets in both cases.
std::string stop_line(const FileReport &r) {
    std::string where = gifhost::stop_text(r.stop);
    return "stopped in " + where + ": " + gifhost::status_text(r.status) + " (status " +
           std::to_string(r.status) + ")";
}

std::string fit_text(const Args &args) {
    // A width of 0 means no fit was asked for.
    if (!args.fit_width) return "full size";
    return "fit " + std::to_string(args.fit_width) + "x" + std::to_string(args.fit_height);
}

// Declared ahead because print_text places the frame table between its own lines.
void print_frames(const FileReport &r);

void print_text(const FileReport &r) {
    const gifhost::StreamInfo &s = r.stream;
    // Only the last entry can be partial, since inspect stops there.
    const bool partial = !r.frames.empty() && r.frames.back().partial;
    // The c_str() pointers of the temporary strings stay valid until the whole printf statement
    // ends, so they can be passed directly but not kept for later.
    printf(
        "%s: GIF%s, %d x %d, %zu %s%s\n", display_name(r.file).c_str(), s.version, s.screen_width,
        s.screen_height, r.frames.size(), r.frames.size() == 1 ? "frame" : "frames",
        partial ? (" (frame " + std::to_string(r.frames.back().number) + " partial)").c_str() : "");
    if (s.global_table) {
        printf("  global colour table: %d entries%s\n", s.global_entries,
               s.global_sorted ? ", sorted" : "");
    } else {
        printf("  global colour table: none\n");
    }
    printf("  background index: %d\n", s.background_index);
    printf("  aspect ratio byte: %d%s\n", s.aspect_ratio,
           s.aspect_ratio ? "" : " (square pixels, not given)");
    // The stream stores the number of bits less one: a stored 7 is 8 bits.
    printf("  colour resolution: %d bits\n", s.color_resolution + 1);
    if (s.loop_extension) {
        printf("  loop count: %d (%s)\n", s.loop_count, gifhost::loop_text(s).c_str());
    } else {
        printf("  loop count: %s\n", gifhost::loop_text(s).c_str());
    }
    const int32_t frames = static_cast<int32_t>(r.frames.size());
    for (const gifhost::WatchedComment &c : r.comments) {
        // A comment after the last frame read has no frame after it to be before.
        const bool after = frames > 0 && c.before_frame >= frames;
        printf("  comment %s frame %d: \"%s\"%s\n", after ? "after" : "before",
               after ? frames - 1 : c.before_frame, printable(c.text).c_str(),
               c.cut ? " (cut)" : "");
    }
    // s.comments counts the comments met and r.comments holds those kept. The comparison comes
    // first because the unsigned subtraction would wrap if it went below zero.
    if (static_cast<size_t>(s.comments) > r.comments.size()) {
        printf("  (%zu more comments not kept)\n",
               static_cast<size_t>(s.comments) - r.comments.size());
    }
    if (r.trailer_missing) printf("  warning: no trailer\n");
    print_frames(r);
    if (r.status != 0) printf("  %s\n", stop_line(r).c_str());
}

void print_memory_text(const FileReport &r, const Args &args) {
    const gifhost::Requests &q = r.requests;
    printf("  memory (%s, %s): %s bytes in all: %s for the stream (blocks 0 and 1), %s for the "
           "largest frame's blocks, %s for the picture (%d x %d)\n",
           fit_text(args).c_str(), kFormatNames[args.format], grouped(q.total()).c_str(),
           grouped(q.stream).c_str(), grouped(q.frame_peak).c_str(), grouped(q.picture).c_str(),
           r.picture_width, r.picture_height);
}

void print_frames(const FileReport &r) {
    if (r.frames.empty()) return;
    // These widths must match those of the row format below. They are minimums: a longer text is
    // not cut but pushes the rest of its row to the right. "100 ms (none stored)" fills the 20
    // characters of the delay column exactly.
    printf("  %5s %5s %5s %5s %6s  %-20s %-10s %-12s %-10s %s\n", "frame", "left", "top", "width",
           "height", "delay", "disposal", "transparent", "interlaced", "local table");
    for (const gifhost::FrameInfo &f : r.frames) {
        std::string transparent =
            f.transparent ? "index " + std::to_string(f.transparent_index) : std::string("-");
        std::string local =
            f.local_table ? std::to_string(f.local_entries) + " entries" : std::string("-");
        printf("  %5d %5d %5d %5d %6d  %-20s %-10s %-12s %-10s %s%s\n", f.number, f.left, f.top,
               f.width, f.height, delay_text(r, f).c_str(), gifhost::disposal_name(f.disposal),
               transparent.c_str(), f.interlaced ? "yes" : "no", local.c_str(),
               f.partial ? ("  (" + partial_note(f) + ")").c_str() : "");
    }
}

std::string json_string(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char *json_bool(bool b) { return b ? "true" : "false"; }

// Prints one element of the array that run_info opens and closes. The file, status, message and
// stopped keys are present for every file; the attributes, comments and frames only for an opened
// one.
void print_json(const FileReport &r, bool last, bool memory) {
    const gifhost::StreamInfo &s = r.stream;
    printf("  {\"file\": %s, \"ok\": %s, \"status\": %d, \"message\": %s",
           json_string(r.file).c_str(), json_bool(r.status == 0), r.status,
           json_string(r.status ? gifhost::status_text(r.status) : "").c_str());
    if (r.failed_frame >= 0 && r.opened) printf(", \"failed_frame\": %d", r.failed_frame);
    if (r.opened) {
        printf(",\n   \"version\": \"GIF%s\", \"screen_width\": %d, \"screen_height\": %d,\n",
               s.version, s.screen_width, s.screen_height);
        printf("   \"global_table\": %s, \"global_entries\": %d, \"global_sorted\": %s, "
               "\"background_index\": %d, \"aspect_ratio\": %d, \"color_resolution\": %d,\n",
               json_bool(s.global_table), s.global_entries, json_bool(s.global_sorted),
               s.background_index, s.aspect_ratio, s.color_resolution + 1);
        // loop_count is null without the extension, so a reader can tell a missing count from a
        // stored 0.
        printf("   \"loop_extension\": %s, \"loop_count\": %s, \"loop\": %s, "
               "\"trailer_missing\": %s,\n   \"comments\": [",
               json_bool(s.loop_extension),
               s.loop_extension ? std::to_string(s.loop_count).c_str() : "null",
               json_string(gifhost::loop_text(s)).c_str(), json_bool(r.trailer_missing));
        for (size_t i = 0; i < r.comments.size(); ++i) {
            const gifhost::WatchedComment &c = r.comments[i];
            printf("%s{\"before_frame\": %d, \"text\": %s, \"cut\": %s}", i ? ", " : "",
                   c.before_frame, json_string(c.text).c_str(), json_bool(c.cut));
        }
        printf("], \"comment_count\": %d,\n   \"frames\": [", s.comments);
        for (size_t i = 0; i < r.frames.size(); ++i) {
            const gifhost::FrameInfo &f = r.frames[i];
            // Unlike the text table, delays here stay in hundredths of a second. A null stands for
            // a delay the stream did not store, or for the browser delay of a still image.
            printf("%s\n    {\"number\": %d, \"left\": %d, \"top\": %d, \"width\": %d, "
                   "\"height\": %d, \"delay\": %s, \"library_delay\": %d, \"browser_delay\": %s, "
                   "\"disposal\": %d, "
                   "\"disposal_name\": \"%s\", \"transparent\": %s, \"transparent_index\": %d, "
                   "\"interlaced\": %s, \"local_table\": %s, \"local_entries\": %d, "
                   "\"user_input\": %s, \"partial\": %s, \"status\": %d}",
                   i ? "," : "", f.number, f.left, f.top, f.width, f.height,
                   f.stored_delay < 0 ? "null" : std::to_string(f.stored_delay).c_str(), f.delay,
                   still(r) ? "null" : std::to_string(f.browser_delay).c_str(), f.disposal,
                   gifhost::disposal_name(f.disposal), json_bool(f.transparent),
                   f.transparent_index, json_bool(f.interlaced), json_bool(f.local_table),
                   f.local_entries, json_bool(f.user_input), json_bool(f.partial), f.status);
        }
        // Closes an empty list on the same line, as [], and otherwise puts the bracket on a line
        // of its own.
        printf("%s]", r.frames.empty() ? "" : "\n   ");
    }
    if (r.status != 0) {
        const gifhost::Stop &t = r.stop;
        // A negative frame or offset means it is not known and becomes null. frames_before is the
        // length of the frames list, so it includes a partial frame.
        printf(",\n   \"stopped\": {\"where\": %s, \"frame\": %s, \"offset\": %s, "
               "\"status\": %d, \"message\": %s, \"frames_before\": %zu}",
               json_string(gifhost::stop_text(t)).c_str(),
               t.frame >= 0 ? std::to_string(t.frame).c_str() : "null",
               t.offset >= 0 ? std::to_string(t.offset).c_str() : "null", r.status,
               json_string(gifhost::status_text(r.status)).c_str(), r.frames.size());
    } else {
        printf(",\n   \"stopped\": null");
    }
    // Left out when the file was refused before the decoder requested any memory for the stream.
    if (memory && r.requests.stream > 0) {
        const gifhost::Requests &q = r.requests;
        printf(",\n   \"memory\": {\"stream\": %zu, \"frame_peak\": %zu, \"picture\": %zu, "
               "\"total\": %zu}",
               q.stream, q.frame_peak, q.picture, q.total());
    }
    printf("}%s\n", last ? "" : ",");
}

} // namespace

// A failing file does not stop the run: the remaining files are still inspected, and the exit code
// is a failure if at least one of them failed.
int run_info(const Args &args) {
    int exit_code = kExitOk;
    if (args.json) printf("[\n");
    for (size_t i = 0; i < args.files.size(); ++i) {
        const std::string &file = args.files[i];
        FileReport r = inspect(file, args);
        // In JSON even a file that cannot be opened gets its element, which keeps the array in
        // step with the file list and the comma logic right.
        if (args.json) {
            print_json(r, i + 1 == args.files.size(), args.memory);
        } else if (r.opened) {
            if (i) printf("\n");
            print_text(r);
            if (args.memory) print_memory_text(r, args);
        } else if (r.status != gifhost::kErrOpen) { // an unopened file: only the message below
            if (i) printf("\n");
            printf("%s: %s\n", display_name(file).c_str(), stop_line(r).c_str());
            // A refusal can come after memory was requested, and the amounts are then still shown.
            if (args.memory && r.requests.stream > 0) print_memory_text(r, args);
        }
        if (r.status != 0) {
            // Passing -1 for an unopened file keeps a frame number out of the message.
            report_failure(file, r.opened ? r.failed_frame : -1, r.status, r.error_number);
            exit_code = kExitFailure;
        } else if (r.trailer_missing) {
            // Only a warning: the exit code is left as it was.
            report_missing_trailer(file, static_cast<int32_t>(r.frames.size()));
        }
    }
    if (args.json) printf("]\n");
    return exit_code;
}

} // namespace gifdec
