permit(principal == User::"alice", action == Action::"view", resource == Photo::"p");
