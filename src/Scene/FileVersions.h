#pragma once

namespace tam {

// The versions of the scene and object file formats, by the date they were
// introduced. Record readers take the older layout when the file's version
// (Scene::FileVersion) is below the one that changed it.
enum FileVersionDate : int {
    fv20060411 = 20060411, // tool records: multiplicity, speed and delay
    fv20160915 = 20160915,
    fv20161026 = 20161026, // tool records: 20-byte material, transposed matrices
    fv20170420 = 20170420, // last version whose record sizes exclude the header
    fv20170621 = 20170621,
    fv20171222 = 20171222,
    fv20180402 = 20180402,
    fv20180605 = 20180605, // tool records: 2-byte flags; doubles after it
    fv20181221 = 20181221, // object-group transforms as doubles; links after it
    fv20190212 = 20190212,
    fv20190706 = 20190706,
    fv20190731 = 20190731,
    fv20191111 = 20191111,
    fv20191202 = 20191202,
    fv20200406 = 20200406, // tool records: float material value after it
    fv20200511 = 20200511,
    fv20201207 = 20201207,
    fv20210108 = 20210108, // tool records: voxel size after it
    fv20210116 = 20210116,
    fv20210211 = 20210211,
    fvCurrent = fv20210211, // written by both writers
};

// The known versions in order; a file's version line names its position
// from 1.
constexpr int kKnownFileVersions[] = {
    fv20060411, fv20160915, fv20161026, fv20170420, fv20170621, fv20171222, fv20180402,
    fv20180605, fv20181221, fv20190212, fv20190706, fv20190731, fv20191111, fv20191202,
    fv20200406, fv20200511, fv20201207, fv20210108, fv20210116, fv20210211,
};

} // namespace tam
