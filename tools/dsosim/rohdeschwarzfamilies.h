#pragma once

class SimFamily;

// The Rohde & Schwarz DSO families, one per driver script, and the Hameg HMO
// that R&S took over. They share their mass memory, hardcopy, measurement and
// waveform handlers; each has its own command table with the syntax of its
// series, its screens and its number format. By the name dsosim knows them by:
//   "rs-hmo"  Hameg HMO, also under the R&S name (script rs_hmo3000): "MEM:"
//             and "MMEM:" forms, files in "/INT", "&GTL"
//   "rs-mxo"  MXO 4/5: suffixed hardcopy nodes, waveform export to CSV files
//             in "/home/storage/userData"; recalls only the exact setup file
//             (one byte more is a checksum error)
//   "rs-rth"  RTH handheld: files on "/media/SD"
//   "rs-rto"  RTO/RTE: files on "C:", "&NREN", ASCII waveforms with their
//             times
//   "rs-rtb"  RTB, RTM, RTA (script rs_rtb-rtm): "/INT/SETTINGS", hardcopies
//             named by the DSO with their extension, CSV waveforms in quotes
//   "rs-rtp"  RTP, and an HMO that names its maker in mixed case: no script
//             claims them, the vendor driver serves them; files on "C:",
//             sources "C<n>W1"
// Every family keeps its setup as a file (save, read, write, recall) that
// restores every setting; saving, recalling and hardcopies keep the DSO busy
// for a while, so "*OPC?" and "*WAI" wait for them. With the fault
// "hangCommand": "*OPC?" the completion never comes.
class RohdeSchwarzFamilies
{
public:
    static const SimFamily &hmo();
    static const SimFamily &mxo();
    static const SimFamily &rth();
    static const SimFamily &rto();
    static const SimFamily &rtb();
    static const SimFamily &rtp();
};
