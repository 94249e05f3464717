// The loader of the audio service Sonilib: one per process, made on first
// use, which loads "Sonilib.dll" from this library's folder (box caption
// "Audio Service Loader") and opens sound files through the service.
#pragma once
#include "common/CUString.h"
#include "interfaces/outside/AudioServiceApi.h"
#include "platform/Module.h"

#include <string>

class C_AudioServiceLoader {
 public:
  C_AudioServiceLoader();
  virtual ~C_AudioServiceLoader();
  C_AudioServiceLoader(const C_AudioServiceLoader&) = delete;
  C_AudioServiceLoader& operator=(const C_AudioServiceLoader&) = delete;

  // Frees a module loaded before, then loads the library; 1 when loaded. A
  // failure shows the load box and leaves the module null.
  int Load();
  // Frees the module when one is held.
  void Free();

  // Opens the sound file through a new service instance (released again
  // before returning). The caller releases the sound. Null when the library
  // is not loaded, its entry is missing (one box per loaded module), or the
  // service refuses the file (GetLastError tells why).
  I_AudioSound* CreateAudioService(const char* path);
  // CreateAudioService, storing the sound in *sound; returns the sound's
  // description (slot 7), or null when there is no sound.
  const AudioSoundInfo* CreateAudioServiceObject(const char* path, I_AudioSound** sound);

  // Why the last CreateAudioService gave no sound; empty after a success.
  const std::string& GetLastError() const { return m_lastError; }
  const C_CUString& GetLibraryPath() const { return m_path; }
  platform::HMODULE GetModule() const { return m_module; }

 private:
  C_CUString m_path;
  platform::HMODULE m_module = nullptr;
  bool m_entryLookedUp = false;
  CreateAudioServiceInstanceFn m_create = nullptr;
  std::string m_lastError;
};

// The process's loader, made (and loaded) on first use. Stays valid until
// ReleaseAudioServiceLoader.
C_AudioServiceLoader* GetAudioServiceLoader();
// Destroys the loader and frees its module; the library's unload hook calls
// it. A later GetAudioServiceLoader makes a new one.
void ReleaseAudioServiceLoader();
