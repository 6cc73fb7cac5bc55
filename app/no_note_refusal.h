#pragma once

class CKwtApp;

// Says why a save or an export that wrote nothing had no note to write,
// when that is why: the song has no note at all, or its only notes play
// Stream PCM slots that hold no wave, or its load left every note of its
// file out. False, and nothing said, when the song has a note to write (the
// build that refused it has said its own reason).
bool SayWhySongHasNoNote(CKwtApp& app);
