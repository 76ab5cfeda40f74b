#pragma once
// Page memory, as the system hands it out: address space reserved with nothing behind it,
// made usable as it is needed, given huge pages where the system has them and filled in
// ahead of use, and given back. The page sizes are properties of the running system, read
// once, here alone.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The system's page size.
size_t PageSize();
// The size of a transparent huge page where they can be had on request (the system's
// setting is not "never"), else 0.
size_t HugePageSize();

size_t RoundUpTo(size_t N, size_t To);
uint8_t* RoundUpTo(uint8_t* At, size_t To);

// A range of address space made usable from its start on as it is needed. None of it is
// memory until made usable, and only that is counted against the system's memory, so
// running out shows as a failure to make it usable. Small pages are filled in as they are
// touched; the part given huge pages is filled in a whole huge page at a time as it is
// made usable, where the kernel can (MADV_POPULATE_WRITE), so it takes no page faults.
struct PageRange {
  uint8_t* Map = nullptr;  // the reservation, on a page boundary
  size_t MapBytes = 0;
  uint8_t* UsableEnd = nullptr;  // readable and writable from Map on
  uint8_t* FilledEnd = nullptr;  // huge pages filled in ahead up to here
  size_t HugeSize = 0;           // the huge page size, 0 for none
  uint8_t* HugeFrom = nullptr;   // huge pages from here up to HugeEnd, where asked for
  uint8_t* HugeEnd = nullptr;
  bool Prefault = false;  // fill in huge pages ahead of their use
};
// Reserves Lead bytes (a multiple of the page size) of small pages, then Bytes from a huge
// page boundary on, where Huge is asked and the system has them (a page boundary
// otherwise); Bytes is rounded up to that boundary. False when the address space has no
// such room.
bool ReservePageRange(PageRange& Range, size_t Lead, size_t Bytes, bool Huge);
// Makes the range usable up to Need at least, Step bytes more at a time (a huge page
// whole where huge pages were asked for); false when Need lies beyond the reservation or
// the system has no memory for it.
bool MakeUsableTo(PageRange& Range, uint8_t* Need, size_t Step);
// Asks for huge pages over the whole huge pages between From and To, or from the end of
// those asked before; the part of a huge page at either end keeps small pages. A hint:
// nothing happens where the system refuses.
void AskHugePagesFor(PageRange& Range, uint8_t* From, uint8_t* To);
void ReleasePageRange(PageRange& Range);

// Bytes of zeroed, usable memory of its own, on huge pages where the system has them (asked
// for, not required); nullptr when there is no memory. Given back by ReleasePages.
uint8_t* MapZeroedPages(size_t Bytes);
void ReleasePages(uint8_t* At, size_t Bytes);

// A file's pages in place of reserved address space: Bytes (a multiple of the page size)
// from At (on a page boundary) show the file from its start, filled in at once, copy on
// write (a change stays in memory, never reaches the file). One file at a time. A file cut
// short under the pages would fault (SIGBUS) on the pages past its new end: instead those
// pages read as zeros from then on, and FilePagesLost says so, until the next mapping.
// False, the reservation as it was, where Map (the table's mmap) refuses.
using MapCall = void* (*)(void* Addr, size_t Length, int Prot, int Flags, int Fd, off_t Offset);
bool MapFilePages(uint8_t* At, size_t Bytes, int Fd, MapCall Map);
// The mapped file's pages back to reserved address space, with nothing behind it.
void UnmapFilePages();
// The mapped file's pages are given back with their reservation (ReleasePageRange): the
// guard against a shortened file ends, and what it found is forgotten.
void ForgetFilePages();
// True once pages of the file mapped now have been replaced because it was cut short, or
// the file was found changed before its pages were all the program's own.
bool FilePagesLost();
// Makes every page of the mapped file the program's own, copied from the file, away from
// the caller's path: a thread of its own asks the kernel to copy them, a run of pages at a
// time, so the caller goes on at once, reading and changing the pages as it likes. Once
// all are copied, nothing done to the file reaches them and the guard ends; Fd (kept open
// by the caller until then) is asked whether the file changed before that, against Read
// (its size, modification and change times), and a change counts as lost pages.
void OwnFilePagesInBackground(int Fd, const struct stat& Read);
// True when a file's state Now is the one Read: the same size, modification and change
// times (a write or a truncation changes them).
bool UnchangedFile(const struct stat& Now, const struct stat& Read);
// True while pages are being made the program's own or after they have been.
bool OwningFilePages();
// Waits until the pages are the program's own (at once when no one is making them so).
void WaitForOwnFilePages();
