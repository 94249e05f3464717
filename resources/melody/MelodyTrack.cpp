/*
 * Creates empty tracks in the owning list, which deletes them later; inserting by id finds the
 * index and goes through inserting by index, which appends at the count.
 */
#include "resources/melody/MelodyTrack.h"

C_MelodyTrack* C_MelodyTrackList::AddTrack() {
  auto* track = new C_MelodyTrack();
  Add(track);
  return track;
}

C_MelodyTrack* C_MelodyTrackList::InsertTrackAt(int32_t index) {
  if (index < 0 || index > GetCount()) return nullptr;
  if (index == GetCount()) return AddTrack();
  auto* track = new C_MelodyTrack();
  InsertAt(index, track);
  return track;
}

C_MelodyTrack* C_MelodyTrackList::InsertTrackBefore(uint32_t id) {
  int32_t index = IndexOf(id);
  return index < 0 ? nullptr : InsertTrackAt(index);
}
