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
  },
  {
   "kind": "tokenizer",
   "key": "openai/whisper-tiny.en",
   "repo": "openai/whisper-tiny.en",
   "revision": "87c7102498dcde7456f24cfd30239ca606ed9063",
   "remotePrefix": "",
   "files": [
    {
     "path": "config.json",
     "size": 1937,
     "sha256": "b5366317df280f79e6cc366f259f379674f81a8721d458acf2e00680ccb10b1d"
    },
    {
     "path": "tokenizer.json",
     "size": 2405679,
     "sha256": "5eb60cec1e77aeeb6869a2bb5a8e01a84c3fe5d072d75369343021fe6f5310d0"
    },
    {
     "path": "tokenizer_config.json",
     "size": 805,
     "sha256": "14f84bdf4b9ecdbd4738ddc81c17a1baedfc02bb93c6e049c951e15a1b40b70d"
    }
   ]
  },
  {
   "kind": "tokenizer",
   "key": "openai/whisper-small.en",
   "repo": "openai/whisper-small.en",
   "revision": "e8727524f962ee844a7319d92be39ac1bd25655a",
   "remotePrefix": "",
   "files": [
    {
     "path": "config.json",
     "size": 1943,
     "sha256": "3441094addfb2a31ef62ea117e95bd6e437bbad8e93d3697fe420a4a6d3603a5"
    },
    {
     "path": "tokenizer.json",
     "size": 2405679,
     "sha256": "5eb60cec1e77aeeb6869a2bb5a8e01a84c3fe5d072d75369343021fe6f5310d0"
    },
    {
     "path": "tokenizer_config.json",
     "size": 805,
     "sha256": "14f84bdf4b9ecdbd4738ddc81c17a1baedfc02bb93c6e049c951e15a1b40b70d"
    }
   ]
  },
  {
   "kind": "tokenizer",
   "key": "openai/whisper-large-v3",
   "repo": "openai/whisper-large-v3",
   "revision": "06f233fe06e710322aca913c1bc4249a0d71fce1",
   "remotePrefix": "",
   "files": [
    {
     "path": "config.json",
     "size": 1272,
     "sha256": "ad0e8d1e46f4d01f7861a21509e5d0f977d6cc1f367a370603c92541d819807b"
    },
    {
     "path": "tokenizer.json",
     "size": 2480617,
     "sha256": "6d8cbd7cd0d8d5815e478dac67b85a26bbe77c1f5e0c6d76d1ce2abc0e5f21ca"
    },
    {
     "path": "tokenizer_config.json",
     "size": 282843,
     "sha256": "844b642c73a91359722f47b35705f7174686df33d252695d8572cf9ac03a6389"
    }
   ]
  },
  {
   "kind": "speakerModel",
   "key": "speaker",
   "repo": "altunenes/speaker-diarization-community-1-onnx",
   "revision": "e2e09da94ae093a56cd5a60a09b138ae3da1959c",
   "remotePrefix": "",
   "files": [
    {
     "path": "embedding_model.onnx",
     "size": 26544032,
     "sha256": "b62448ababb2ee9fc1ce51870553507893ea427fb1fd77e199af425ff1ed0677"
    },
    {
     "path": "segmentation-community-1.onnx",
     "size": 5916375,
     "sha256": "62d59a487d8ba877d0bd1638c53aa06a810bdb104fb776a27ec2204521711006"
    }
   ]
  }
 ]
})manifests";
}

}  // namespace dorvik
