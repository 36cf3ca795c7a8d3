#pragma once
// A figure of segments named seg0, seg1 ... in a chain, for tests: each segment has sites "in" and
// "out" (out 10 cm along x); joint j<i> (one rotation about z) connects seg<i-1>.out to seg<i>.in.
// Rooted at seg0.in and complete (not being read).
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

struct Chain {
    tnFigureImp* figure;
    std::vector<tnSegmentImp*> segments;
    std::vector<tnSiteImp*> in, out;
    std::vector<tnJointImp*> joints;

    Chain(const char* name, int n)
    {
        figure = new tnFigureImp(name);
        for (int i = 0; i < n; ++i) {
            std::string segmentName = "seg" + std::to_string(i);
            segments.push_back(new tnSegmentImp(segmentName.c_str(), figure));
            in.push_back(new tnSiteImp("in", segments.back()));
            out.push_back(new tnSiteImp("out", segments.back()));
            gMatrix offset;
            transtomatrix(offset.m, 10.0f, 0.0f, 0.0f);
            out.back()->setLocation(&offset);
            if (i > 0) {
                std::string jointName = "j" + std::to_string(i);
                tnJointImp* joint = tnJointImp::create(jointName.c_str(), figure);
                joint->assignConnectivity(out[i - 1], in[i]);
                gVector z(0, 0, 1);
                joint->appendDOF(tnJoint::rotational, z);
                joints.push_back(joint);
            }
        }
        figure->setRootSite(in[0]);
        figure->setBeingRead(0);
    }
};
