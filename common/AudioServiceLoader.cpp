/*
 * Keeps one loader for the process and opens sound files through the library it loads.
 * GetAudioServiceLoader makes the loader and loads the library in one step; CreateAudioService
 * then finds the library's factory function, makes a service, asks it for the sound and releases
 * the service again. The module handle, the lookup flag and the function pointer belong together,
 * so Free resets all three.
 */
#include "common/AudioServiceLoader.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"

namespace {

const char kLoaderCaption[] = "Audio Service Loader";

// Freed only by ReleaseAudioServiceLoader: at process exit the platform's
// own tables may already be gone.
C_AudioServiceLoader* g_loader = nullptr;

}  // namespace

C_AudioServiceLoader::C_AudioServiceLoader() {
  GetModuleDirectory(m_path, 1);
  m_path += "Sonilib.dll";
}

C_AudioServiceLoader::~C_AudioServiceLoader() { Free(); }

int C_AudioServiceLoader::Load() {
  Free();
  m_module = CULoadDll(m_path.c_str(), kLoaderCaption, nullptr, 1);
  return m_module ? 1 : 0;
}

// The function pointer leads into the module, so it goes with it; clearing the flag lets the next
// module be searched anew.
void C_AudioServiceLoader::Free() {
  if (m_module) platform::FreeLibrary(m_module);
  m_module = nullptr;
  m_entryLookedUp = false;
  m_create = nullptr;
}

I_AudioSound* C_AudioServiceLoader::CreateAudioService(const char* path) {
  m_lastError.clear();
  if (!m_module) {
    m_lastError = "the audio service is not loaded";
    return nullptr;
  }
  // One lookup per loaded module, so that a broken library shows one box,
  // not one for every sound of a build.
  if (!m_entryLookedUp) {
    m_entryLookedUp = true;
    m_create = CUGetDllProcAs<CreateAudioServiceInstanceFn>(m_module, "CreateAudioServiceInstance",
                                                            kLoaderCaption, nullptr, 1);
  }
  I_AudioService* service = nullptr;
  if (!m_create || !m_create(1, 1, &service) || !service) {
    m_lastError = "the audio service cannot be created";
    return nullptr;
  }
  I_AudioSound* sound = service->OpenSound(path, 1, nullptr);
  // The reason is copied before Release, since the service that supplies it may be gone
  // afterwards.
  if (!sound) m_lastError = service->GetLastError();
  service->Release();
  return sound;
}

const AudioSoundInfo* C_AudioServiceLoader::CreateAudioServiceObject(const char* path,
                                                                     I_AudioSound** sound) {
  I_AudioSound* created = CreateAudioService(path);
  if (sound) *sound = created;
  if (!created) return nullptr;
  const AudioSoundInfo* info = created->GetInfo();
  if (!sound) created->Release();  // nobody would release it
  return sound ? info : nullptr;
}

C_AudioServiceLoader* GetAudioServiceLoader() {
  if (!g_loader) {
    g_loader = new C_AudioServiceLoader();
    // A failed load still leaves a loader: later calls return it without another try, and
    // CreateAudioService gives null until a Load succeeds.
    g_loader->Load();
  }
  return g_loader;
}

void ReleaseAudioServiceLoader() {
  delete g_loader;
  g_loader = nullptr;
}
