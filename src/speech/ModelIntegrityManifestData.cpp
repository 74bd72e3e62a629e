// Written by scripts/generate-model-manifests.py from scripts/model-manifests.json; do not edit.
#include "speech/ModelIntegrityManifests.h"

namespace dorvik {

std::string_view compiledInManifestText() {
    return R"manifests({
 "manifests": [
  {
   "kind": "speechModel",
   "key": "openai_whisper-tiny.en",
   "repo": "ggerganov/whisper.cpp",
   "revision": "5359861c739e955e79d9a303bcbc70fb988958b1",
   "remotePrefix": "",
   "files": [
    {
     "path": "ggml-tiny.en.bin",
     "size": 77704715,
     "sha256": "921e4cf8686fdd993dcd081a5da5b6c365bfde1162e72b08d75ac75289920b1f"
    }
   ]
  },
  {
   "kind": "speechModel",
   "key": "openai_whisper-small.en",
   "repo": "ggerganov/whisper.cpp",
   "revision": "5359861c739e955e79d9a303bcbc70fb988958b1",
   "remotePrefix": "",
   "files": [
    {
     "path": "ggml-small.en.bin",
     "size": 487614201,
     "sha256": "c6138d6d58ecc8322097e0f987c32f1be8bb0a18532a3f88f734d1bbf9c41e5d"
    }
   ]
  },
  {
   "kind": "speechModel",
   "key": "openai_whisper-large-v3-v20240930_turbo",
   "repo": "ggerganov/whisper.cpp",
   "revision": "5359861c739e955e79d9a303bcbc70fb988958b1",
   "remotePrefix": "",
   "files": [
    {
     "path": "ggml-large-v3-turbo.bin",
     "size": 1624555275,
     "sha256": "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69"
    }
   ]
  },
  {
   "kind": "speechModel",
   "key": "openai_whisper-large-v3",
   "repo": "ggerganov/whisper.cpp",
   "revision": "5359861c739e955e79d9a303bcbc70fb988958b1",
   "remotePrefix": "",
   "files": [
    {
     "path": "ggml-large-v3.bin",
     "size": 3095033483,
     "sha256": "64d182b440b98d5203c4f9bd541544d84c605196c4f7b845dfa11fb23594d1e2"
    }
   ]
  }
 ]
})manifests";
}

}  // namespace dorvik
