// One note at a time per channel for a ZR-1/ZR-2 song: the notes of a
// channel that overlap follow each other (CSongImport::SequenceOverlappingNotes).
#include "core/document/song_import.h"

#include "core/document/song_import_support.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/document_io_services.h"
#include "core/services/editor_view_services.h"
#include "core/voices/fm_voice_bank.h"
#include "core/services/chip_profile.h"
#include "core/document/song_file_limit.h"
#include "core/document/smf_track_heads.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/voices/voice_library.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

using namespace song_import_detail;

int CSongImport::SequenceOverlappingNotes(std::map<int, CNotesLeftOut>* lost)
{
    constexpr int64_t kGap = 20;
    auto start = [](const CMidiEvent* e) { return int64_t{e->m_tick}; };
    auto end = [](const CMidiEvent* e) { return int64_t{e->GetEndTick()}; };
    auto isNote = [](const CMidiEvent* e) { return IsNoteOnEvent(*e) && e->GetByte(1) < 128; };

    // 2. and 3. Notes of a channel that overlap by more than the gap follow
    // each other.
    std::vector<std::unique_ptr<CMidiEvent>> output;
    std::vector<std::unique_ptr<CMidiEvent>> groups[kChannels];
    // Which note of the song each note in the groups is a piece of, and
    // whether some piece of it was kept.
    struct Origin {
        int channel;
        int key;
        bool sounds;  // it lasts: a note on and off at one tick sounds nothing
        bool kept;
    };
    std::vector<Origin> origins;
    std::unordered_map<const CMidiEvent*, size_t> originOf;
    auto keep = [&](std::unique_ptr<CMidiEvent> note) {
        if (auto it = originOf.find(note.get()); it != originOf.end()) origins[it->second].kept = true;
        output.push_back(std::move(note));
    };
    auto flush = [&](std::vector<std::unique_ptr<CMidiEvent>>& group) {
        while (!group.empty()) {
            if (group.size() == 1) {
                keep(std::move(group.front()));
                group.clear();
                break;
            }
            size_t p = 0;
            for (size_t i = 1; i < group.size(); ++i)
                if (start(group[i].get()) < start(group[p].get())) p = i;
            size_t q = p == 0 ? 1 : 0;
            for (size_t i = 0; i < group.size(); ++i)
                if (i != p && start(group[i].get()) < start(group[q].get())) q = i;
            CMidiEvent* pe = group[p].get();
            CMidiEvent* qe = group[q].get();
            const int64_t qStart = start(qe);
            if (end(pe) <= end(qe)) {
                std::unique_ptr<CMidiEvent> note = std::move(group[p]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
                note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
                if (end(note.get()) - start(note.get()) > kGap) keep(std::move(note));
            } else {
                auto rest = std::make_unique<CMidiEvent>(*pe);
                if (auto it = originOf.find(pe); it != originOf.end()) originOf[rest.get()] = it->second;
                int64_t latest = end(qe);
                std::unique_ptr<CMidiEvent> note = std::move(group[p]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
                note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
                if (end(note.get()) - start(note.get()) > kGap) keep(std::move(note));
                for (size_t i = 0; i < group.size(); ++i)
                    if (i != p) latest = std::max(latest, end(group[i].get()));
                // The rest of the long note follows once the others ended;
                // it only ever moves later, so the group always shrinks.
                if (latest < end(rest.get()) && latest > start(rest.get())) {
                    rest->SetTick(static_cast<uint32_t>(latest));
                    group.push_back(std::move(rest));
                }
            }
        }
    };

    for (CMidiEvent* e : m_doc.m_events.List()) {
        std::unique_ptr<CMidiEvent> owned(e);
        if (!isNote(e)) {
            output.push_back(std::move(owned));
            continue;
        }
        auto& group = groups[ChannelOf(*e)];
        if (!group.empty()) {
            int64_t latest = 0;
            for (const auto& n : group) latest = std::max(latest, end(n.get()));
            if (start(e) > latest - kGap) flush(group);
        }
        originOf[e] = origins.size();
        origins.push_back({ChannelOf(*e), e->GetByte(1), end(e) > start(e), false});
        group.push_back(std::move(owned));
    }
    m_doc.m_events.List().clear();
    for (auto& group : groups) flush(group);
    if (lost) {
        for (const Origin& o : origins) {
            if (o.kept || !o.sounds) continue;
            (*lost)[o.channel].Add(o.key);
        }
    }

    std::stable_sort(output.begin(), output.end(),
                     [](const std::unique_ptr<CMidiEvent>& a, const std::unique_ptr<CMidiEvent>& b) {
                         return a->m_tick < b->m_tick;
                     });
    for (auto& e : output) {
        m_doc.m_events.List().push_back(e.get());
        e.release();
    }
    return 1;
}
