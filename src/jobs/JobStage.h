#pragma once
// Where a job's sheet stands: the settings being made, the run, its result.
namespace dorvik {

enum class JobStage { configure, running, done };

}  // namespace dorvik
