// MangledDatagrams: damaged copies of the datagrams that carry the magic,
// to show that the dissector copes with any damage: every one cut short
// after each of its bytes, and every byte after the magic replaced in turn
// by each of the values at which varints, lengths and flags change meaning
// (00, 7F, 80, FF).
//
// The magic stays whole, so that every copy reaches the dissector.  Cost:
// about five copies per byte of the originals.
#ifndef TOOLS_WIRESHARK_MANGLEDDATAGRAMS_H
#define TOOLS_WIRESHARK_MANGLEDDATAGRAMS_H

#include <vector>

#include "tools/wireshark/SampleDatagrams.h"

std::vector<SampleDatagram> MangledDatagrams(
    const std::vector<SampleDatagram>& originals);

#endif
