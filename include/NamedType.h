#pragma once
// NamedType: one row of an exported enumeration table, a word and its integer code. A table is an
// array of rows ended by a row whose name is null. The tables below are the shared vocabulary of the
// description language, the script side and the exported functions; tnTypeTable::Init registers
// them under their table names.

struct NamedType {
    const char* name;
    int value;
};

// Collision detection.
extern const NamedType tarncollisionmodes[];
extern const NamedType collisiondisplay[];
extern const NamedType collisiontypes[];

// Human behaviour controls.
extern const NamedType balance_controls[];
extern const NamedType torso_controls[];
extern const NamedType pelvis_controls[];
extern const NamedType hand_types[];
extern const NamedType head_controls[];
extern const NamedType eye_controls[];
extern const NamedType foot_controls[];
extern const NamedType knee_controls[];
extern const NamedType stepping_behaviors[];
// Older words of the controls, looked up after the current tables; not registered.
extern const NamedType old_balance_controls[];
extern const NamedType old_torso_controls[];
extern const NamedType old_pelvis_controls[];
extern const NamedType old_hand_types[];
extern const NamedType old_foot_controls[];
extern const NamedType old_knee_controls[];

// Manipulation.
extern const NamedType whichside[];
extern const NamedType armjoints[];
extern const NamedType armmoveopts[];
extern const NamedType armreferences[];
extern const NamedType sides[];

// Constraints.
extern const NamedType goal_types[];
extern const NamedType end_effector_types[];
extern const NamedType orient_objective_types[];
extern const NamedType pos_objective_types[];

// Postures, paths and motions.
extern const NamedType support_types[];
extern const NamedType interpolation_types[];
extern const NamedType weight_functions[];
extern const NamedType velocity_controls[];
extern const NamedType cm_directions[];
extern const NamedType path_directions[];

// Units, axes and spine models.
extern const NamedType angle_list[];
extern const NamedType axis_types[];
extern const NamedType spineparm_types[];
extern const NamedType cspineparm_types[];
