#pragma once

// What a part of the song document asks of the document that owns it when
// it changes the song: the edit is recorded (the change flags and the kept
// edit command belong to the document), and the channel events are put back
// in order after a part wrote to them. The document implements it; a part
// gets it at construction instead of the whole document.
class ISongDocumentHost {
public:
    // An edit of the song (the document's SetModified(0)).
    virtual void NoteSongEdit() = 0;
    // The channel events validated again (the document's ValidateMidiList(0)).
    virtual void RevalidateEvents() = 0;

protected:
    ISongDocumentHost() = default;
    ISongDocumentHost(const ISongDocumentHost&) = default;
    ISongDocumentHost& operator=(const ISongDocumentHost&) = default;
    ~ISongDocumentHost() = default;
};
