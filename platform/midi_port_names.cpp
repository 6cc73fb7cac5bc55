// The names and addresses of sequencer ports, and the backend's defaults:
// compiled into the program and into the sequencer module alike.
#include "platform/midi_port.h"

#include <cctype>

namespace platform {

// Works from the back: "Synth:Port 1 20:0" loses " 20:0", then everything up to the first colon,
// leaving "Port 1".
std::string SequencerPortTitle(const std::string& fullName)
{
    // "client:port c:p": drop the trailing address, then the client part.
    std::string name = fullName;
    const std::size_t space = name.find_last_of(' ');
    if (space != std::string::npos) {
        const std::string address = name.substr(space + 1);
        const std::size_t colon = address.find(':');
        bool numeric = colon != std::string::npos && colon > 0 && colon + 1 < address.size();
        // A second colon counts as a non-digit, so "1:2:3" stays part of the name. The cast
        // matters because isdigit is undefined for negative char values.
        for (std::size_t i = 0; numeric && i < address.size(); ++i)
            if (i != colon && !std::isdigit(static_cast<unsigned char>(address[i]))) numeric = false;
        if (numeric) name.resize(space);
    }
    // Searched only after the address is gone, or its colon would be taken for the client's in a
    // name without a client part.
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The module's ForeignPorts compares this with kMidiClientName to leave the program's own ports
// out of the lists.
std::string SequencerClientName(const std::string& fullName)
{
    const std::size_t colon = fullName.find(':');
    return colon == std::string::npos ? std::string() : fullName.substr(0, colon);
}

bool SequencerPortAddress(const std::string& fullName, int& client, int& port)
{
    // Set before any check, so each false return leaves -1 in both.
    client = port = -1;
    const std::size_t space = fullName.find_last_of(' ');
    const std::string address = space == std::string::npos ? fullName : fullName.substr(space + 1);
    const std::size_t colon = address.find(':');
    // One to three characters on each side, which with the digit check below means std::stoi can
    // neither throw nor overflow.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size() || colon > 3 ||
        address.size() - colon - 1 > 3)
        return false;
    for (std::size_t i = 0; i < address.size(); ++i)
        if (i != colon && !std::isdigit(static_cast<unsigned char>(address[i]))) return false;
    const int c = std::stoi(address.substr(0, colon));
    const int p = std::stoi(address.substr(colon + 1));
    // "999:0" gets this far and fails here; Subscription later narrows both numbers to unsigned
    // char.
    if (c > 255 || p > 255) return false;
    client = c;
    port = p;
    return true;
}

// Defaults for a backend that does not override them: -1 reports that nothing was joined or
// parted.
int MidiBackend::ConnectThru(MidiInPort&, MidiOutPort&) { return -1; }
int MidiBackend::DisconnectThru(MidiInPort&, MidiOutPort&) { return -1; }

} // namespace platform
