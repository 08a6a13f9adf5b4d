// The DBC reader on a file of the shape of the largest public vehicle files: about 800 KB, 330
// messages and 2,150 signals with their comments, value tables and attributes. Prints the read
// time (median of several reads) and the memory the read database holds per signal.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "DbcReader.h"

namespace {

std::string GenerateFile(size_t messages, size_t signalsWanted) {
    // A fixed seed makes every call produce the same text, so runs compare.
    std::mt19937 random(29);
    std::string f;
    // One MiB is reserved up front so the many appends rarely reallocate.
    f.reserve(1 << 20);
    f += "VERSION \"\"\n\nNS_ :\n    NS_DESC_\n    CM_\n    BA_DEF_\n    BA_\n    VAL_\n    "
         "SIG_VALTYPE_\n\nBS_:\n\n";
    f += "BU_: Engine_Control Body_Control Dashboard Gateway Brake_Module\n\n";
    const char* nodes[] = {"Engine_Control", "Body_Control", "Dashboard", "Gateway", "Brake_Module"};
    std::string tail;  // comments, attributes and value tables follow all messages, as tools write them
    size_t signalsMade = 0;
    for (size_t m = 0; m < messages; ++m) {
        // Every fourth message (m = 3, 7, 11, …) is extended.
        const bool extended = m % 4 == 3;
        // Extended identifiers carry bit 31, as DBC marks them: m = 3 gives 0x80000000 |
        // 0x18FF0003, while m = 0 gives 0x100.
        const uint32_t id = extended ? (0x80000000u | (0x18FF0000u + static_cast<uint32_t>(m)))
                                     : 0x100 + static_cast<uint32_t>(m);
        const std::string name = "Message_" + std::to_string(m) + "_Status";
        f += "BO_ " + std::to_string(id) + " " + name + ": 8 " + nodes[m % 5] + "\n";
        // Signals spread so the total comes out at signalsWanted: 6 or 7 per message.
        const size_t count = (signalsWanted * (m + 1)) / messages - signalsMade;
        // The count is the cumulative target minus what was made so far: with 2150 over 330, m = 0
        // gives 6 and m = 1 gives 13 − 6 = 7, and m = 329 ends exactly at 2150.
        uint32_t bit = 0;
        // Fields sit side by side from bit 0 with equal widths: 6 signals give 10 bits, 7 give 9
        // (63 bits). The inner max keeps a zero count from dividing by zero.
        const uint32_t width = std::max<uint32_t>(1, 64 / static_cast<uint32_t>(std::max<size_t>(count, 1)));
        for (size_t s = 0; s < count; ++s, bit += width) {
            const std::string sig = "Signal_" + std::to_string(m) + "_" + std::to_string(s) + "_Value";
            // Every third signal starting at s = 1 is Motorola, and odd s are signed.
            const bool motorola = s % 3 == 1;
            // Motorola fields name their most significant bit.
            const uint32_t start = motorola ? (bit / 8) * 8 + 7 - (bit % 8) : bit;
            // The factor is "0." followed by 1..1000, the offset runs −100..99 and the maximum
            // 0..4999.
            f += " SG_ " + sig + " : " + std::to_string(start) + "|" + std::to_string(width) + "@" +
                 (motorola ? "0" : "1") + (s % 2 ? "-" : "+") + " (0." + std::to_string(random() % 1000 + 1) +
                 "," + std::to_string(static_cast<int>(random() % 200) - 100) + ") [0|" +
                 std::to_string(random() % 5000) + "] \"km/h\" " + nodes[(m + 1) % 5] + "," +
                 nodes[(m + 2) % 5] + "\n";
            // Each signal comment spans two lines inside its quotes.
            tail += "CM_ SG_ " + std::to_string(id) + " " + sig +
                    " \"The value as the sending unit reports it,\n"
                    "invalid while the unit starts up or reports a fault; updated every cycle.\";\n";
            tail += "BA_ \"GenSigStartValue\" SG_ " + std::to_string(id) + " " + sig + " 0;\n";
            // Even-numbered signals get a value table of six states.
            if (s % 2 == 0) {
                tail += "VAL_ " + std::to_string(id) + " " + sig;
                for (int v = 0; v < 6; ++v)
                    tail.append(" ")
                        .append(std::to_string(v))
                        .append(" \"State ")
                        .append(std::to_string(v))
                        .append("\"");
                tail += " ;\n";
            }
        }
        // The running total feeds the next message's count.
        signalsMade += count;
        f += "\n";
        tail += "CM_ BO_ " + std::to_string(id) + " \"" + name + ", sent by " + nodes[m % 5] +
                " every cycle.\";\n";
        tail += "BA_ \"GenMsgCycleTime\" BO_ " + std::to_string(id) + " " +
                std::to_string(10 * (m % 10 + 1)) + ";\n";
    }
    // Attribute definitions and their defaults come after all messages and before the collected
    // tail.
    f += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\nBA_DEF_ SG_ \"GenSigStartValue\" FLOAT -1e10 1e10;\n";
    f += "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\nBA_DEF_DEF_ \"GenSigStartValue\" 0;\n";
    f += tail;
    return f;
}

size_t HeapInUse() {
    // The allocated bytes of the malloc heap at this moment.
    return mallinfo2().uordblks;
}

}  // namespace

int main() {
    const std::string file = GenerateFile(330, 2150);
    std::vector<double> ms;
    size_t signals = 0, messages = 0, warnings = 0;
    // Twenty-one reads make the median index 10 after sorting. Counts are overwritten on every
    // read, so the last read's values are printed.
    for (int run = 0; run < 21; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        const DbcReadResult r = ReadDbc(file);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        messages = r.Database.Messages.size();
        signals = 0;
        for (const DbcMessage& m : r.Database.Messages)
            signals += m.Signals.size();
        warnings = r.Database.Warnings.size();
    }
    std::sort(ms.begin(), ms.end());

    // The baseline is taken after all timed results are freed, and the difference is measured
    // while r is still alive.
    const size_t before = HeapInUse();
    size_t held = 0;
    {
        const DbcReadResult r = ReadDbc(file);
        held = HeapInUse() - before;
    }
    std::printf("DBC file: %zu bytes, %zu messages, %zu signals, %zu warnings\n", file.size(), messages,
                signals, warnings);
    std::printf("read: median %.2f ms, fastest %.2f ms, slowest %.2f ms (21 reads; target <= 50 ms)\n",
                ms[ms.size() / 2], ms.front(), ms.back());
    std::printf(
        "memory held by the read database: %zu bytes, %.0f bytes per signal (comments and value texts "
        "included)\n",
        held, signals ? static_cast<double>(held) / static_cast<double>(signals) : 0.0);
    return 0;
}
