#pragma once

#include <vector>

#include "model/data_records.h"
#include "model/name_pair.h"

namespace kl::command_run {

// The lists the clocks' job lists and the settings windows' model choice are made from.
class JobAndModelLists {
public:
    virtual ~JobAndModelLists() = default;

    // The jobs and departments the job lists of the clocks are written from.
    virtual const std::vector<model::JobRecord>& jobs() const = 0;
    // Keeps `jobs` as that list.
    virtual void keepJobs(std::vector<model::JobRecord> jobs) = 0;
    // The clock models the settings windows offer, as models.txt holds them.
    virtual const std::vector<model::NamePair>& models() const = 0;
    // Keeps `models` as that list.
    virtual void keepModels(std::vector<model::NamePair> models) = 0;
};

} // namespace kl::command_run
