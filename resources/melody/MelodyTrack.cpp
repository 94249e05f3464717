#include "resources/melody/MelodyTrack.h"

#include <algorithm>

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

int32_t C_MelodyTrackList::RemoveTrackAt(int32_t index) {
  C_MelodyTrack* track = RemoveAt(index);
  delete track;
  return track ? 1 : 0;
}

int32_t C_MelodyTrackList::RemoveTrackById(uint32_t id) {
  int32_t index = IndexOf(id);
  return index < 0 ? 0 : RemoveTrackAt(index);
}

int32_t C_MelodyTrackList::MoveTrack(int32_t from, int32_t to) {
  if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount()) return 0;
  auto first = m_entries.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
  return 1;
}

int32_t C_MelodyTrackList::IndexOf(uint32_t id) const {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i]->GetUniqueID() == id) return static_cast<int32_t>(i);
  }
  return -1;
}
