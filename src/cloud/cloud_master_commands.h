#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Command 16, "Upload Jobs": archives the account's active jobs, then posts the job table in
// batches of MasterBatchSize. Since the cloud has archived every job by then, a batch without
// a status-200 answer ends the upload with false and a note naming the batch. False without a
// request for an empty job table.
bool runUploadJobs(CloudCall& call);

// Commands 18 "Download Jobs from Cloud" (levels 2 to 5, JobCosting.txt) and 19 "Download
// Departments from Cloud" (level 1, Department.txt): the job table is refilled page by page
// and the file replaced once every page came with status 200. A page that repeats the one
// before, STOP between pages, or a file that cannot be written end it with false.
bool runDownloadJobsFromCloud(CloudCall& call);
bool runDownloadDepartmentsFromCloud(CloudCall& call);

// Command 20, "Download Employees from Cloud": the cloud's employees replace the employee table
// and Employee.txt.
bool runDownloadEmployeesFromCloud(CloudCall& call);

// Command 22, "Upload Job Costings to Cloud": the job costings of JOBCostingToCloud.txt are
// posted in batches, each answer written back into the table, and the table is written to
// JobCostingFromCloud.txt once every batch came back whole. STOP between batches ends it with
// false.
bool runUploadJobCostingsToCloud(CloudCall& call);

// Command 23, "Upload Employees to Cloud": the same for EmployeesToCloud.txt and
// EmployeesFromCloud.txt.
bool runUploadEmployeesToCloud(CloudCall& call);

} // namespace kl::cloud
