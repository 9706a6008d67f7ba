// The header cards as wcslib's header parser (wcspih) may be given them.
// wcslib trusts what it parses, and some headers corrupt its memory: a string
// without its closing quote runs the parser past its card; a SIP coefficient
// beside no order crashes it; an axis count sizes its matrices before a
// keyword is read (a negative one wraps to billions of axes); and the records
// of the distortion functions (CPDISja, DPja, DQia, ...) are copied by wcssub
// into an array sized by a count of them that a second NAXES record of one
// axis (HST's lookup-table records beside the ones wcslib makes of the SIP
// terms, or a stray DPj = 'NAXES: 2'), or an AXIS.n record of no axis,
// overruns; and wcspih writes before its buffer on IRAF's WATi_000. None of
// this reaches wcslib: such cards are left out or the header refused here.
#pragma once

#include <string>
#include <vector>

namespace vellumar {

struct WcslibHeader {
  // The records for wcspih: 80 characters each, bytes outside printable
  // ASCII made blanks; left out are a card whose string value has no closing
  // quote, a SIP coefficient that is not "= " and one number, and every card
  // of a distortion function (CPDISja, CQDISia, D2IMDISj, their DPja, DQia,
  // D2IMj records, CPERRja, CQERRia, D2IMERRj, D2IMEXT, DVERRa), and IRAF's
  // WATi_nnn cards (TNX and ZPX are read by their linear part or refused).
  std::string records;
  // What was left out of the primary solution that wcslib would have
  // applied or tried to, as a sentence for the user: "The plate solution's
  // distortion (CPDIS1 'LOOKUP', DP3 without its CPDIS3) is not applied;
  // Vellumar uses the rest of the solution."; empty when nothing was.
  std::string passedOver;
};

// Builds the parser's header from the kept cards. Quiet. False, with
// `refusal` set to a sentence a user understands, when an axis count
// (NAXIS, WCSAXES, WCSAXESa: its leading digits, as wcslib's scanner reads
// them) is negative or beyond the 999 axes a FITS header may have.
bool wcslibHeader(const std::vector<std::string>& cards, WcslibHeader& header, std::string& refusal);

}  // namespace vellumar
