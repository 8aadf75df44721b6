// What each path must reach, always against contenders timed beside it in the same run: a
// baseline that does less work (plain read() or write() of the same bytes), or the peers that do
// the same work (other TGA codecs).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "bench/Table.h"
#include "bench/Verdict.h"

namespace tgabench {

inline constexpr char kBestPeer[] = "best peer";

struct Goal {
    enum class Kind {
        kWithin,  // the plug-in takes at most factor x the reference's time
        kAhead,   // the reference takes at least factor x the plug-in's time
    };
    Kind kind;
    std::string reference;  // a contender's name, or kBestPeer: the fastest peer that worked
    double factor;
    // Goals that meet this one as well, whichever is reached: where a fast peer leaves less
    // than its factor to win before the plain file calls' own time, nearness to them counts.
    std::vector<Goal> orElse = {};

    std::string Describe() const {
        std::string text = kind == Kind::kWithin ? "<= " + Ratio(factor) + " " + reference
                                                 : ">= " + Ratio(factor) + " " + reference;
        for (const Goal& other : orElse)
            text += " or " + other.Describe();
        return text;
    }
};

// One contender's median time in a case; a failed contender is left out of the comparison.
struct Timed {
    std::string name;
    double seconds = 0;
    bool peer = false;  // does the same work as the plug-in (a codec), not less (a baseline)
    bool worked = true;
};

struct Judged {
    std::string measured;  // "3.87x stb_image", or why it could not be judged
    bool met = false;
};

inline const Timed* FindReference(const std::vector<Timed>& timed, const std::string& reference) {
    const Timed* found = nullptr;
    for (const Timed& t : timed) {
        if (!t.worked) continue;
        if (reference == kBestPeer ? t.peer && (found == nullptr || t.seconds < found->seconds)
                                   : t.name == reference) {
            found = &t;
        }
    }
    return found;
}

// The ratio the goal speaks of, written the way round the goal is (always "x" of the
// reference), with the reference's name; for a goal with others that meet it, each ratio, and
// met when any is.
inline Judged Judge(const Goal& goal, double ours, const std::vector<Timed>& timed) {
    Judged judged;
    const Timed* reference = FindReference(timed, goal.reference);
    if (reference == nullptr || ours <= 0) {
        judged.measured = "no " + goal.reference + " to compare";
    } else {
        const double ratio = goal.kind == Goal::Kind::kWithin ? ours / reference->seconds
                                                              : reference->seconds / ours;
        judged.met = goal.kind == Goal::Kind::kWithin ? ratio <= goal.factor : ratio >= goal.factor;
        judged.measured = Ratio(ratio) + " " + reference->name;
    }
    for (const Goal& other : goal.orElse) {
        const Judged alternative = Judge(other, ours, timed);
        judged.measured += " / " + alternative.measured;
        judged.met = judged.met || alternative.met;
    }
    return judged;
}

}  // namespace tgabench
