// A file of the shell that writes behind the owner's back.
void Port::Start() { m_vis->m_selected[1] += 2; }
