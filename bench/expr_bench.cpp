// Key evaluation speed: keys of 1 000 000 synthetic records for the street tag of K5ULI, the
// person tag FIOBORN and the number tag NOMX, against a plain sort of the same keys.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "expr.h"

using dbe::expr::FieldInfo;
using dbe::expr::KeyExpr;

namespace {

// Field offsets are laid out one after another from 1, leaving byte 0 for the deletion flag. For
// SPISOK32 this gives NOM 1, FAM 12, NAME 37, OTC 52, DATEROG 67.
std::vector<FieldInfo> layout(
    const std::vector<std::pair<const char*, std::pair<char, int>>>& cols) {
    std::vector<FieldInfo> fs;
    uint32_t off = 1;
    for (const auto& [name, tw] : cols) {
        fs.push_back({name, tw.first, off, static_cast<uint16_t>(tw.second), 0});
        off += static_cast<uint32_t>(tw.second);
    }
    return fs;
}

void run(const char* title, const std::vector<FieldInfo>& fs, const char* expr, size_t n) {
    // The record length is the largest offset + width, so 75 for the SPISOK32 layout.
    size_t recLen = 1;
    for (const auto& f : fs) recLen = std::max<size_t>(recLen, f.offset + f.width);
    std::mt19937 rng(1);
    // Every record starts as blanks, so whatever a field does not fill stays blank.
    std::string data(n * recLen, ' ');
    for (size_t r = 0; r < n; ++r) {
        char* rec = data.data() + r * recLen;
        for (const auto& f : fs) {
            char* p = rec + f.offset;
            if (f.type == 'C') {
                // C fields get a random length from 1 to the width, filled with bytes 0xC0 to
                // 0xFF; the rest stays blank.
                const int len = 1 + static_cast<int>(rng() % f.width);
                for (int i = 0; i < len; ++i) p[i] = static_cast<char>(0xC0 + rng() % 64);
            } else if (f.type == 'N') {
                // N fields get a number below 10 000 000, right-aligned, so in width 11 at least
                // four leading blanks remain.
                const std::string v = std::to_string(rng() % 10000000);
                std::copy(v.begin(), v.end(), p + f.width - v.size());
            } else if (f.type == 'D' && rng() % 4) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(1940 + rng() % 70),
                              unsigned(1 + rng() % 12), unsigned(1 + rng() % 28));
                std::copy(buf, buf + 8, p);
            }
        }
    }
    const KeyExpr k = KeyExpr::compile(expr, fs);
    // Evaluation alone into one reused key, then again keeping the keys for the sort.
    const auto t0 = std::chrono::steady_clock::now();
    std::string key;
    size_t check = 0;
    // check adds one middle byte of each key, so the results of the loop are used; its last digit
    // is printed.
    for (size_t r = 0; r < n; ++r) {
        k.evaluate(reinterpret_cast<const uint8_t*>(data.data() + r * recLen), key);
        check += static_cast<unsigned char>(key[key.size() / 2]);
    }
    const auto t1a = std::chrono::steady_clock::now();
    // The second pass stores every key separately, so its time includes building n strings.
    std::vector<std::string> keys(n);
    for (size_t r = 0; r < n; ++r)
        k.evaluate(reinterpret_cast<const uint8_t*>(data.data() + r * recLen), keys[r]);
    const auto t1 = std::chrono::steady_clock::now();
    std::sort(keys.begin(), keys.end());
    const auto t2 = std::chrono::steady_clock::now();
    // Durations in milliseconds; ns per record is ev * 1e6 / n, for example 50 ms over 1 000 000
    // records is 50 ns.
    const double ev = std::chrono::duration<double, std::milli>(t1a - t0).count();
    const double kept = std::chrono::duration<double, std::milli>(t1 - t1a).count();
    const double so = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::printf(
        "%-8s %-40s %zu keys of %zu bytes: evaluate %.1f ms (%.0f ns/record), into a key vector "
        "%.1f ms, sort %.1f ms [%zu]\n",
        title, expr, n, k.keyLength(), ev, ev * 1e6 / double(n), kept, so, check % 10);
}

}  // namespace

int main() {
    const size_t n = 1000000;
    run("K5ULI",
        layout({{"NAME", {'C', 40}},
                {"TIP", {'C', 3}},
                {"KODREG", {'C', 2}},
                {"KODRAI", {'C', 3}},
                {"KODTOW", {'C', 3}},
                {"KODNAS", {'C', 3}},
                {"KODULI", {'C', 4}}}),
        "KODREG+KODRAI+KODTOW+KODNAS+UPPER(NAME)", n);
    // One layout serves two runs: the composite person key and the single numeric field NOM.
    const auto spisok = layout({{"NOM", {'N', 11}},
                                {"FAM", {'C', 25}},
                                {"NAME", {'C', 15}},
                                {"OTC", {'C', 15}},
                                {"DATEROG", {'D', 8}}});
    run("SPISOK32", spisok, "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)", n);
    run("SPISOK32", spisok, "NOM", n);
    return 0;
}
