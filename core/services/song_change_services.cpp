/*
 * Publishes the installed services through an atomic pointer, so lookup and installation may run
 * on different threads; the installer keeps the object alive.
 */
#include "core/services/song_change_services.h"

#include <atomic>

namespace {

class NoPlayer final : public ISongChangeServices {
public:
    void BeforeSongChange(const CSongEvents&) override {}
};

NoPlayer g_noPlayer;
std::atomic<ISongChangeServices*> g_songChanges{&g_noPlayer};

} // namespace

ISongChangeServices& SongChangeServices() { return *g_songChanges.load(); }

void InstallSongChangeServices(ISongChangeServices* services)
{
    g_songChanges = services ? services : &g_noPlayer;
}
