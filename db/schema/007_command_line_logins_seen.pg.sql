-- The address and the role of a hand-over's record are what the server saw,
-- whatever the inserting statement says: the workstations' own role may add
-- records with SQL of its own, and would otherwise name any address and any
-- role it liked. (On SQLite there is no server to see them; whoever may
-- write the file may write anything in it.)
CREATE FUNCTION tf_命令行登录记录_服务器所见() RETURNS trigger AS $$
BEGIN
    NEW.客户端地址 := host(inet_client_addr());
    NEW.数据库角色 := session_user;
    RETURN NEW;
END
$$ LANGUAGE plpgsql;
CREATE TRIGGER tr_命令行登录记录_服务器所见 BEFORE INSERT ON 命令行登录记录
    FOR EACH ROW EXECUTE FUNCTION tf_命令行登录记录_服务器所见();
